#!/bin/sh
# demo-package.sh DIR - prepare a demo package directory for letters (default: demo).
# Creates what is missing and never overwrites what is there: init.dat (program drive A, data
# drive B, disk not fixed, normal 15 on 1, highlight 0 on 3), the drives A/ and B/, A/srch.dat
# with returnLevel 1, A/diskid "1", empty libraries, and the stand-in main program as A/mainhub
# and ./mainhub. .letters-binary names the program the stand-in starts (LETTERS_BINARY, else
# the program beside this script when installed, else build/letters of this checkout). Then
# every demo.d/*.sh adds its own files.
#
# In the source tree the stand-in and demo.d/ are beside this script; installed (as
# bin/letters-make-package) they are in share/letters/ of the same prefix.
set -eu
pkg=${1:-demo}
case $pkg in
  -h | --help)
    echo "usage: $(basename "$0") [DIR]  - prepare a package directory for letters (default: demo)"
    exit 0
    ;;
esac
here=$(dirname "$(readlink -f "$0")")
if [ -f "$here/mainhub" ]; then
  scripts=$here
  binary=$(dirname "$here")/build/letters
else
  scripts=$(dirname "$here")/share/letters
  binary=$here/letters
fi
if [ ! -f "$scripts/mainhub" ]; then
  echo "$(basename "$0"): the stand-in main program is missing from $scripts" >&2
  exit 1
fi

# Whether a package was there already (then only what it lacks is added).
if [ -e "$pkg/init.dat" ]; then had_package=yes; else had_package=no; fi

mkdir -p "$pkg/A" "$pkg/B"

missing() { [ ! -e "$1" ] && [ ! -L "$1" ]; }

# Record 1 of init.dat, 30 bytes: "N" (check the disk), drives A and B, nine colour fields
# of two characters holding the colour plus one (15 on 1 normal, two unused, 0 on 3
# highlight, three unused), and nine bytes never read.
if missing "$pkg/init.dat"; then
  printf 'NAB%2d%2d%2d%2d%2d%2d%2d%2d%2d%9s' 16 2 1 1 1 4 1 1 1 '' > "$pkg/init.dat"
fi

# Record 1 of srch.dat, 80 bytes: the main program's text fields (59 blanks), its five
# integers (zero), keptValue1 0, keptValue2 0, returnLevel 1, menuChoice 1, three zero bytes.
if missing "$pkg/A/srch.dat"; then
  {
    printf '%59s' ''
    printf '\000\000\000\000\000\000\000\000\000\000'
    printf '\000\000\000\000\001\000\001\000'
    printf '\000\000\000'
  } > "$pkg/A/srch.dat"
fi

if missing "$pkg/A/diskid"; then printf '1' > "$pkg/A/diskid"; fi

# Empty libraries: no index entries, and counters that read as no letters.
for f in A/STANDARD.LET B/PERSONAL.LET A/misclet.dat; do
  if missing "$pkg/$f"; then : > "$pkg/$f"; fi
done

for hub in A/mainhub mainhub; do
  if missing "$pkg/$hub"; then
    cp "$scripts/mainhub" "$pkg/$hub"
    chmod 755 "$pkg/$hub"
  fi
done

# Not package data: where the stand-in finds the letters program, kept up to date.
printf '%s\n' "${LETTERS_BINARY:-$binary}" > "$pkg/.letters-binary"

for extra in "$scripts"/demo.d/*.sh; do
  [ -e "$extra" ] || continue
  sh "$extra" "$pkg"
done

# Say what was done and the command that starts the program there, as it works when typed:
# the program by name where PATH finds that one, else by its path; names quoted where needed.
quoted() {
  case $1 in
    *[!A-Za-z0-9_./+-]*) printf "'%s'" "$(printf '%s' "$1" | sed "s/'/'\\\\''/g")" ;;
    *) printf '%s' "$1" ;;
  esac
}
program=$(readlink -f "${LETTERS_BINARY:-$binary}" 2>/dev/null || printf '%s' "${LETTERS_BINARY:-$binary}")
on_path=$(command -v letters 2>/dev/null || true)
if [ -n "$on_path" ] && [ "$(readlink -f "$on_path")" = "$program" ]; then
  start=letters
else
  start=$(quoted "$program")
fi
if [ "$had_package" = yes ]; then
  done_what="was a package already: what it lacked is added, nothing was overwritten"
else
  done_what="is a new package"
fi
printf '%s: %s %s\nstart the program there with: cd %s && %s\n' "$(basename "$0")" "$pkg" "$done_what" \
  "$(quoted "$pkg")" "$start"
