#!/bin/sh
# test-leftovers.sh dir|prepare|check - what the tests of this checkout leave behind.
#
# The test command runs every test with TMPDIR set to a directory of this checkout's own,
# ${TMPDIR:-/tmp}/letters-tests-<checksum of the checkout's path> (`dir` prints it), so that
# the temporary directories the tests make (letters-test-*) and the processes they start (which
# inherit TMPDIR, or work or are named in it) are told apart from those of test runs of other
# checkouts on the same machine.
#
#   prepare  makes the directory, empty: what an interrupted earlier run left is removed (its
#            processes ended), with a note. `check` removes the directory again.
#   check    counts what is left after a run: the processes the tests started (the programs
#            of this checkout's build directories - letters, letters_tests, the fuzz targets -
#            and whatever they started: tmux, shells, stand-ins), known by the tests' TMPDIR in
#            their environment, or their working directory or command line in that directory;
#            and anything in the directory. It names each, ends the processes (by their ids)
#            and removes the files, and fails when anything was left. Processes get 5 seconds
#            to end by themselves first. A letters started by hand (the demo) is none of these.
set -u
root=$(cd "$(dirname "$0")/.." && pwd)
sum=$(printf '%s' "$root" | cksum | cut -d' ' -f1)
tmp="${TMPDIR:-/tmp}"
case $tmp in
  */letters-tests-"$sum") ;;  # already the tests' own (a nested call)
  *) tmp="${tmp%/}/letters-tests-$sum" ;;
esac

# This script and the programs that run it are never leftovers.
ancestors() {
  p=$$
  while [ -n "$p" ] && [ "$p" != 0 ]; do
    echo "$p"
    p=$(awk '/^PPid:/ { print $2 }' "/proc/$p/status" 2>/dev/null)
  done
}

# The ids of the processes the tests left, one per line: their environment holds the tests'
# TMPDIR, or their command line names the directory, or they work in it.
leftover_processes() {
  mine=" $(ancestors | tr '\n' ' ') "
  {
    grep -l -a -F -e "TMPDIR=$tmp" /proc/[0-9]*/environ 2>/dev/null
    grep -l -a -F -e "$tmp" /proc/[0-9]*/cmdline 2>/dev/null
    find /proc/[0-9]*/cwd -maxdepth 0 \( -lname "$tmp" -o -lname "$tmp/*" \) -print 2>/dev/null
  } | sed -n 's|^/proc/\([0-9]*\)/.*|\1|p' | sort -un | while read -r pid; do
    case $mine in *" $pid "*) continue ;; esac
    # A zombie has ended; its parent reaps it.
    state=$(awk '/^State:/ { print $2 }' "/proc/$pid/status" 2>/dev/null)
    [ -n "$state" ] && [ "$state" != Z ] && echo "$pid"
  done
}

describe() {
  for pid; do
    # shellcheck disable=SC2002  # cat's error is hidden; a redirection's would not be
    printf '  process %s: %s\n' "$pid" "$(cat "/proc/$pid/cmdline" 2>/dev/null | tr '\0' ' ' | cut -c1-200)"
  done
}

end_processes() {
  for pid; do kill -TERM "$pid" 2>/dev/null; done
  sleep 1
  for pid; do kill -KILL "$pid" 2>/dev/null; done
}

case ${1:-} in
  dir)
    echo "$tmp"
    ;;
  prepare)
    mkdir -p "$tmp"
    stale=$(leftover_processes)
    if [ -n "$stale" ]; then
      echo "test-leftovers: ending what an earlier run left running:" >&2
      # shellcheck disable=SC2086
      describe $stale >&2
      # shellcheck disable=SC2086
      end_processes $stale
    fi
    if [ -n "$(ls -A "$tmp")" ]; then
      echo "test-leftovers: removing what an earlier run left in $tmp" >&2
      find "$tmp" -mindepth 1 -maxdepth 1 -exec rm -rf {} +
    fi
    ;;
  check)
    left=""
    for _ in 1 2 3 4 5 6 7 8 9 10; do
      left=$(leftover_processes)
      [ -z "$left" ] && break
      sleep 0.5
    done
    files=$(ls -A "$tmp" 2>/dev/null || true)
    if [ -z "$left" ] && [ -z "$files" ]; then
      rmdir "$tmp" 2>/dev/null
      echo "test-leftovers: nothing left behind"
      exit 0
    fi
    processes=$(printf '%s\n' "$left" | grep -c . || true)
    entries=$(printf '%s\n' "$files" | grep -c . || true)
    echo "test-leftovers: FAILED: the tests left $processes process(es) and $entries file(s) in $tmp:" >&2
    # shellcheck disable=SC2086
    describe $left >&2
    for f in $files; do echo "  $tmp/$f" >&2; done
    # shellcheck disable=SC2086
    end_processes $left
    find "$tmp" -mindepth 1 -maxdepth 1 -exec rm -rf {} + 2>/dev/null
    rmdir "$tmp" 2>/dev/null
    exit 1
    ;;
  *)
    echo "usage: $0 dir|prepare|check" >&2
    exit 2
    ;;
esac
