#!/bin/sh
# spelling.sh PACKAGE_DIR - the demo package's spelling settings, when they are missing: the
# sample letters are in British English, so spelling.conf names the en_GB dictionary, and the
# package's word list spelling.words holds the one abbreviation they use that it lacks.
set -eu
pkg=${1:-demo}
if [ ! -e "$pkg/spelling.conf" ] && [ ! -L "$pkg/spelling.conf" ]; then
  printf '# The dictionary of the spelling check (Ctrl+T in the editor, letters --spell).\ndictionary = en_GB\n' \
    > "$pkg/spelling.conf"
fi
if [ ! -e "$pkg/spelling.words" ] && [ ! -L "$pkg/spelling.words" ]; then
  printf 'qty\n' > "$pkg/spelling.words"
fi
