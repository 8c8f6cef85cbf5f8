#!/bin/sh
# help.sh PACKAGE_DIR - write the package's help file A/MGMT_TUT.HLP when it is missing.
# The file is pages of 15 rows of 50 characters, each row padded with blanks, with no line
# ends: page 1 is a title page, page 2 the main menu's page.
set -eu
pkg=${1:-demo}
file="$pkg/A/MGMT_TUT.HLP"
if [ -e "$file" ] || [ -L "$file" ]; then exit 0; fi
mkdir -p "$pkg/A"

# One row: the text padded to exactly 50 characters (a longer text is a mistake here).
row() {
  if [ ${#1} -gt 50 ]; then
    echo "help.sh: row longer than 50 characters: $1" >&2
    exit 1
  fi
  printf '%-50s' "$1"
}

tmp="$file.tmp.$$"
trap 'rm -f "$tmp"' EXIT
{
  # Page 1: title page.
  row ""
  row ""
  row ""
  row "            FORMS AND LETTERS"
  row "            ================="
  row ""
  row "   Keep standard forms and your own letters,"
  row "   edit them, and print them."
  row ""
  row ""
  row "   On the main menu, F2 shows the help page for"
  row "   choosing what to do."
  row ""
  row ""
  row ""
  # Page 2: the main menu.
  row " 1  Standard forms/letters on the program drive."
  row " 2  Personal forms/letters on the data drive."
  row " 3  Create a new letter: type its title, Enter."
  row " Type a number and press Enter. Esc goes back to"
  row " the main program; F4 goes to its MAIN MENU."
  row " THE LIST  Up/Down choose, PgUp/PgDn turn pages,"
  row "  Enter or F1 edit, F3 print (F10 stops it),"
  row "  F10 delete (answer Y and Enter), Esc menu."
  row " THE EDITOR  type over the text; Ins inserts."
  row "  Enter splits, Del/Backspace delete, F7 erases"
  row "  to the line end, F1 next tab, F4 set tabs,"
  row "  F2 centre, F3 page break, F5 reformat, F6"
  row "  justify, F8 save and exit, Esc leave without"
  row "  saving. Arrows and PgUp/PgDn move."
  row ""
} >"$tmp"
size=$(wc -c <"$tmp")
if [ "$size" -ne 1500 ]; then
  echo "help.sh: the help file came out $size bytes, not 1500" >&2
  exit 1
fi
mv "$tmp" "$file"
trap - EXIT
