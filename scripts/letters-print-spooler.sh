#!/bin/sh
# letters-print-spooler.sh [PACKAGE_DIR] - connect the letters program's printer to the
# system's print spooler (CUPS).
#
# The program prints to the file LPT1 in its package directory and opens it once for each
# print job. Start this script beside the program, for example
#
#     scripts/letters-print-spooler.sh demo &
#
# It makes PACKAGE_DIR/LPT1 a FIFO (an LPT1 that is a plain file or a link is first moved
# aside to LPT1.saved-<time>, so no earlier output is lost), then reads the FIFO one job at
# a time: everything written between one opening of LPT1 and its closing is one job, handed
# unchanged to `lp -o raw` (CR LF line ends and form feeds go to the printer as they are).
# More lp options, such as `-d PRINTER`, come from the variable LETTERS_LP_OPTIONS.
# While the script is not running nobody reads the FIFO, and the program reports the printer
# as not ready. Stop it with Ctrl-C or kill; the FIFO stays for the next start.
set -eu

dir=${1:-.}
fifo="$dir/LPT1"

if [ -d "$fifo" ] && [ ! -L "$fifo" ]; then
  echo "letters-print-spooler: $fifo is a directory; remove it first" >&2
  exit 1
fi
if [ ! -p "$fifo" ]; then
  if [ -e "$fifo" ] || [ -L "$fifo" ]; then
    mv "$fifo" "$fifo.saved-$(date +%Y%m%d%H%M%S)"
  fi
  mkfifo -m 600 "$fifo"
fi

job=$(mktemp "${TMPDIR:-/tmp}/letters-job.XXXXXX")
trap 'rm -f "$job"' EXIT
trap 'exit 130' INT TERM HUP

while :; do
  # Opening the FIFO waits for the program to start a job; the job ends when it closes LPT1.
  cat "$fifo" >"$job"
  [ -s "$job" ] || continue
  # shellcheck disable=SC2086
  if ! lp -o raw ${LETTERS_LP_OPTIONS:-} "$job" >/dev/null; then
    echo "letters-print-spooler: lp did not take the job" >&2
  fi
done
