#!/bin/sh
# letters-print-spooler [--raw] [PACKAGE_DIR] - connect the letters program's printer to the
# system's print server (CUPS) through lp.
#
# The program prints to the file LPT1 in its package directory and opens it once for each
# print job. Start this script beside the program, for example
#
#     letters-print-spooler demo &
#
# It makes PACKAGE_DIR/LPT1 a FIFO with the package directory's group and permissions (an
# LPT1 that is a plain file or a link is first moved aside to LPT1.saved-<time>, so no
# earlier output is lost), then reads the FIFO one job at a time: everything written between
# one opening of LPT1 and its closing is one job.
#
# By default each job goes to lp as text (text/plain, UTF-8), which every queue of a print
# server renders (PDF, PostScript and driverless printers alike): the PC characters become
# their Unicode glyphs, form feeds end pages, the blank end of the job is dropped (the
# program's last form feed is meant for continuous paper and would cost a blank sheet), and
# the page geometry makes one program page of 62 lines exactly one sheet of A4 or US Letter.
# With --raw each job goes to `lp -o raw` unchanged, for a printer that itself prints code
# page 437 text with CR LF line ends and form feeds.
#
# More lp options, such as `-d QUEUE`, come from the variable LETTERS_LP_OPTIONS; the server
# is lp's own choice (CUPS_SERVER, client.conf). A job that lp does not take is kept, as the
# program sent it, in PACKAGE_DIR/unprinted/; print it again with `cat FILE > LPT1` while
# the script runs. Its messages go to PACKAGE_DIR/letters-print-spooler.log, and to standard
# error only when that is not a terminal (the program's screen may be there). SIGTERM,
# SIGINT and SIGHUP stop it at once; it then removes the FIFO it made and puts back the LPT1
# it moved aside, so that the program prints to the plain file again.
set -eu

me=letters-print-spooler

usage() {
  echo "usage: $me [--raw] [PACKAGE_DIR]"
}

mode=text
while [ $# -gt 0 ]; do
  case $1 in
    --raw) mode=raw; shift ;;
    --help) usage; exit 0 ;;
    --) shift; break ;;
    -*) usage >&2; exit 2 ;;
    *) break ;;
  esac
done
if [ $# -gt 1 ]; then usage >&2; exit 2; fi

dir=${1:-.}
fifo="$dir/LPT1"

if [ ! -d "$dir" ]; then
  echo "$me: $dir is not a directory" >&2
  exit 1
fi
for tool in lp $([ "$mode" = text ] && echo iconv awk); do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "$me: $tool is not installed" >&2
    exit 1
  fi
done
if [ -d "$fifo" ] && [ ! -L "$fifo" ]; then
  echo "$me: $fifo is a directory; remove it first" >&2
  exit 1
fi

# What the package directory allows, without the search bits: the mode of the files this
# script makes there, so that a package shared by a group prints for every member.
dirGroup=$(stat -c %g "$dir")
fileMode=$(printf '%o' $(( 0$(stat -c %a "$dir") & 0666 )))

share() {
  chgrp "$dirGroup" "$1" 2>/dev/null || true
  chmod "$2" "$1"
}

log="$dir/$me.log"
# A message: into the package's log, and to standard error unless that is the terminal.
say() {
  { printf '%s %s\n' "$(date '+%Y-%m-%d %H:%M:%S')" "$1" >>"$log"; } 2>/dev/null || true
  if [ ! -t 2 ]; then echo "$me: $1" >&2; fi
}

# What this run changed in the package, undone when it stops.
madeFifo=""
movedAside=""
if [ ! -p "$fifo" ]; then
  if [ -e "$fifo" ] || [ -L "$fifo" ]; then
    movedAside="$fifo.saved-$(date +%Y%m%d%H%M%S)"
    mv "$fifo" "$movedAside"
  fi
  mkfifo -m 600 "$fifo"
  madeFifo=1
fi
if [ -O "$fifo" ]; then share "$fifo" "$fileMode"; fi

# Page geometry for text: 10 characters per inch and 6 lines per inch (a 12-point
# monospaced font, the line printer's own pitch), so the 73 columns of a line take 7.3
# inches and the 62 lines of a page 10 1/3 inches. Margins in points: with 24 at the top and
# 20 at the bottom a US Letter sheet (11 inches) holds 62 lines and an A4 sheet 66, and 36
# at the left and 18 at the right leave room for 75 columns on A4, so no line wraps.
geometry="-o cpi=10 -o lpi=6 -o page-top=24 -o page-bottom=20 -o page-left=36 -o page-right=18"

work=$(mktemp -d "${TMPDIR:-/tmp}/$me.XXXXXX")
job="$work/job"
child=""
handing=""

# A job that did not reach the print server goes to PACKAGE_DIR/unprinted/ (or, where that
# cannot be made, stays in the temporary folder outside this script's own), and we say so.
keep() {
  why=$1
  # Already kept: a stop that comes while a job is being kept finds it gone from the work file.
  [ -e "$job" ] || return 0
  unprinted="$dir/unprinted"
  if [ -d "$unprinted" ] || { mkdir "$unprinted" 2>/dev/null && share "$unprinted" "$(stat -c %a "$dir")"; }; then
    stamp=$(date +%Y%m%d-%H%M%S)
    kept="$unprinted/job-$stamp.prn"
    n=1
    while [ -e "$kept" ]; do
      n=$((n + 1))
      kept="$unprinted/job-$stamp-$n.prn"
    done
    if mv "$job" "$kept" 2>/dev/null; then share "$kept" "$fileMode"; else kept=""; fi
  else
    kept=""
  fi
  if [ -z "$kept" ]; then
    kept=$(mktemp "${TMPDIR:-/tmp}/$me-unprinted.XXXXXX")
    mv "$job" "$kept"
  fi
  say "$why; the job is kept in $kept (print it again with: cat '$kept' > '$fifo' while $me runs)"
}

# Ends every command this script runs in the background, and waits until they have ended:
# the shell knows each from the moment it starts it, while child is set only by the next
# command, and a signal that comes in between runs this first. SIGKILL, because a command
# just started still has this script's traps for a moment and would take SIGTERM as a
# request to the script. (A reader of the FIFO left running would take the next job into a
# file that is gone.)
stop() {
  jobs -p >"$work/running" 2>/dev/null || true
  while read -r pid; do kill -KILL "$pid" 2>/dev/null || true; done <"$work/running"
  while read -r pid; do wait "$pid" 2>/dev/null || true; done <"$work/running"
  if [ -n "$handing" ]; then keep "stopped while handing a job to lp"; fi
  rm -rf "$work"
  # The package as it was: no FIFO of ours, and the LPT1 that stood there back in its place.
  if [ -n "$madeFifo" ] && [ -p "$fifo" ]; then rm -f "$fifo"; fi
  if [ -n "$movedAside" ] && [ ! -e "$fifo" ] && [ ! -L "$fifo" ]; then mv "$movedAside" "$fifo"; fi
}
trap stop EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

# The job as text for lp: NUL bytes as blanks, code page 437 as UTF-8, CR LF line ends as
# LF, the other control bytes as the glyphs the PC shows for them (form feeds stay), and the
# blank lines and form feeds at the job's end dropped.
toText() {
  tr '\000' ' ' <"$job" | iconv -f CP437 -t UTF-8 | LC_ALL=C awk '
    BEGIN {
      split("☺ ☻ ♥ ♦ ♣ ♠ • ◘ ○ ◙ ♂ ♀ ♪ ♫ ☼ ► ◄ ↕ ‼ ¶ § ▬ ↨ ↑ ↓ → ← ∟ ↔ ▲ ▼", glyph, " ")
      for (c = 1; c <= 31; c++) if (c != 10 && c != 12) byte[c] = sprintf("%c", c)
      glyph[127] = "⌂"; byte[127] = sprintf("%c", 127)
    }
    {
      sub(/\r$/, "")
      for (c in byte) if (index($0, byte[c])) gsub(byte[c], glyph[c])
    }
    # Lines of blanks and form feeds wait until a line with text follows them.
    /^[ \f]*$/ { held = held $0 "\n"; next }
    {
      if (have) printf "%s\n", last
      printf "%s", held
      held = ""; last = $0; have = 1
    }
    END {
      if (have) { sub(/[ \f]+$/, "", last); printf "%s\n", last }
    }' >"$job.txt"
}

# Hands the job to lp in the background, so that a signal stops the script at once.
deliver() {
  # From here the job is ours to hand over: a signal keeps it, even before lp has started.
  handing=1
  if [ "$mode" = raw ]; then
    # shellcheck disable=SC2086
    lp -o raw ${LETTERS_LP_OPTIONS:-} "$job" >/dev/null &
  else
    toText
    if [ ! -s "$job.txt" ]; then handing=""; return; fi
    # shellcheck disable=SC2086
    lp -o document-format=text/plain $geometry ${LETTERS_LP_OPTIONS:-} "$job.txt" >/dev/null &
  fi
  child=$!
  if wait "$child"; then
    child=""; handing=""
    rm -f "$job" "$job.txt"
  else
    # Still being handed over until it is kept: a stop meanwhile keeps it as well.
    child=""
    keep "lp did not take the job"
    handing=""
  fi
}

while :; do
  # Opening the FIFO waits for the program to start a job; the job ends when it closes LPT1.
  cat "$fifo" >"$job" &
  child=$!
  wait "$child"
  child=""
  if [ -s "$job" ]; then deliver; fi
done
