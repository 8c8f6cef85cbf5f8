#!/bin/sh
# make-fixtures.sh - writes the address lists the merge tests read, as a spreadsheet saves
# them: the table customers.fods (written here) saved by LibreOffice Calc, headless, once in
# each form a spreadsheet's user meets. Run it by hand where LibreOffice is installed (Debian
# libreoffice-calc-nogui); the files it makes are committed, so the tests never need it.
#   customers-comma-utf8.csv       comma, UTF-8
#   customers-semicolon-1252.csv   semicolon, Windows-1252 (€, ’ and ü are bytes of it)
#   customers-tab-utf16.csv        tab, UTF-16 with its byte-order mark
#   customers-csv-utf8-bom.csv     "CSV UTF-8": comma, UTF-8 with a byte-order mark, CR LF
#   customers-sep-semicolon.csv    the semicolon file with a first line "sep=;"
set -eu
here=$(cd "$(dirname "$0")" && pwd)
work=$(mktemp -d "${TMPDIR:-/tmp}/letters-fixtures-XXXXXX")
trap 'rm -rf "$work"' EXIT INT TERM

cell() { printf '<table:table-cell office:value-type="string"><text:p>%s</text:p></table:table-cell>' "$1"; }
two() { printf '<table:table-cell office:value-type="string"><text:p>%s</text:p><text:p>%s</text:p></table:table-cell>' "$1" "$2"; }
empty() { printf '<table:table-cell/>'; }
row() { printf '<table:table-row>%s</table:table-row>\n' "$*"; }

{
  cat <<'HEAD'
<?xml version="1.0" encoding="UTF-8"?>
<office:document xmlns:office="urn:oasis:names:tc:opendocument:xmlns:office:1.0"
 xmlns:table="urn:oasis:names:tc:opendocument:xmlns:table:1.0"
 xmlns:text="urn:oasis:names:tc:opendocument:xmlns:text:1.0"
 office:version="1.2" office:mimetype="application/vnd.oasis.opendocument.spreadsheet">
<office:body><office:spreadsheet><table:table table:name="Customers">
HEAD
  row "$(cell 'Customer Name')$(cell 'Address 1')$(cell 'Address 2')$(cell 'City')$(cell 'Amount')$(cell 'Salutation')"
  row "$(cell 'Jürgen Müller')$(two 'Hauptstraße 5' 'Hinterhaus')$(cell 'c/o Büro Süd')$(cell 'München')$(cell '€ 1.250,00')$(cell 'Dear Mr Müller')"
  row "$(cell 'O’Brien &amp; Sons')$(cell '12 Harbour Road')$(empty)$(cell 'Cork')$(cell '€ 80')$(empty)"
  row "$(cell 'Smith, Jane')$(cell 'Flat 2, "The Mews"')$(cell '3 Long Lane')$(cell 'York')$(cell '€ 5,5')$(cell 'Dear Jane')"
  cat <<'TAIL'
</table:table></office:spreadsheet></office:body></office:document>
TAIL
} >"$work/customers.fods"
cp "$work/customers.fods" "$here/customers.fods"

# Saves the table as CSV with LibreOffice's filter options: field separator, text delimiter,
# character set (76 UTF-8, 1 Windows-1252, 65535 UTF-16), first line; the longer form quotes
# only the cells that need it (the 7th token false; the 12th, 0, saves the one sheet).
save() {
  out=$1 options=$2
  mkdir -p "$work/out"
  HOME="$work/home" soffice --headless --norestore --convert-to "csv:Text - txt - csv (StarCalc):$options" \
    --outdir "$work/out" "$work/customers.fods" >/dev/null 2>&1
  mv "$work/out/customers.csv" "$here/$out"
}
save customers-comma-utf8.csv 44,34,76,1
save customers-semicolon-1252.csv 59,34,1,1
save customers-tab-utf16.csv 9,34,65535,1
save customers-csv-utf8-bom.csv 44,34,76,1,,0,false,true,false,false,false,0
# "CSV UTF-8" as a spreadsheet on another system saves it: a byte-order mark first and CR LF
# ending each line (the Calc of Debian 12 writes neither, so they are added here; the line
# break inside the quoted street stays as Calc wrote it, a bare LF).
python3 - "$here/customers-csv-utf8-bom.csv" <<'PY'
import sys
p = sys.argv[1]
text = open(p, encoding='utf-8', newline='').read()
# Only the line ends outside quotes become CR LF: count quotes to know where one stands.
out, quoted = [], False
for c in text:
    if c == '"':
        quoted = not quoted
    out.append('\r\n' if c == '\n' and not quoted else c)
open(p, 'w', encoding='utf-8-sig', newline='').write(''.join(out))
PY
{ printf 'sep=;\n'; cat "$here/customers-semicolon-1252.csv"; } >"$here/customers-sep-semicolon.csv"
