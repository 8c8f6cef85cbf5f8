#!/bin/sh
# change_calls.sh BUILD WORKDIR [SIZES] - file-system calls and times of a save, a new letter and
# a deletion in a personal library of each size (20 1000 9999 unless given), in packages made
# in WORKDIR (a local directory, or one on a shared drive such as a GlusterFS mount).
# Calls: the calls on files and descriptors (strace's %file and %desc classes: opens, stats,
# reads, writes, syncs, renames, locks, directory reads) between the two markers around the
# change; memory calls are not counted (needs strace).
# Times: the median of 5 runs of each, in milliseconds. A new letter at 9999 is made in a
# library of 9998 (9999 letters take every number a stem has room for).
set -eu
build=${1:?build directory}
work=${2:?work directory}
sizes=${3:-20 1000 9999}
bench="$build/bench/letters_change_bench"
median() { sort -n | awk '{ a[NR] = $1 } END { printf "%.1f", a[int((NR + 1) / 2)] * 1000 }'; }
calls() {  # the calls between the markers of one traced run
  strace -f -qq -e trace=%file,%desc -o "$work/trace" "$bench" "$1" "$2" >/dev/null
  awk '/write\(-1, "BEGIN"/ { on = 1; next } /write\(-1, "END/ { on = 0 } on { n++ } END { print n + 0 }' "$work/trace"
  rm -f "$work/trace"
}
restore() {  # undoes a new letter or a deletion
  if [ "$1" = new ]; then "$bench" delete "$2" >/dev/null; fi
  if [ "$1" = delete ]; then "$bench" renumber "$2"; "$bench" new "$2" >/dev/null; fi
  "$bench" renumber "$2"
}
printf 'letters\tchange\tcalls\tmedian ms\n'
for n in $sizes; do
  pkg="$work/pkg-$n"
  rm -rf "$pkg"
  size=$n
  [ "$n" -ge 9999 ] && size=9998
  "$bench" prepare "$pkg" "$size"
  for op in save new delete; do
    c=$(calls "$op" "$pkg")
    restore "$op" "$pkg"  # back to the size it had
    t=$(for i in 1 2 3 4 5; do
          "$bench" "$op" "$pkg"
          restore "$op" "$pkg"
        done | median)
    label=$n
    [ "$op" = new ] && [ "$n" -ge 9999 ] && label="$size+1"
    printf '%s\t%s\t%s\t%s\n' "$label" "$op" "$c" "$t"
  done
  rm -rf "$pkg"
done
