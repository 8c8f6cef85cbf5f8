#!/bin/sh
# addresses.sh PACKAGE_DIR - write the package's sample address list addresses.csv when it is
# missing: the customers the payment reminders go to, as a spreadsheet saves them with
# "CSV UTF-8": a byte-order mark, CR LF line ends, values with a comma or a line break in
# quotes. Its columns are the fields of the standard forms PAYMENT REMINDER and SECOND
# PAYMENT REMINDER; an empty Street 2 leaves its line out, an empty Salutation gives the
# form's "Dear Sir or Madam".
set -eu
pkg=${1:-demo}
file="$pkg/addresses.csv"
if [ -e "$file" ] || [ -L "$file" ]; then exit 0; fi
exec python3 - "$file" <<'PYTHON'
import sys

rows = [
    ["Name", "Salutation", "Street", "Street 2", "Town", "Postcode", "Invoice", "Invoice Date",
     "Amount", "Due Date", "Reminder Date", "Final Date"],
    ["Ann Lee", "Dear Ms Lee", "12 High Street", "", "Leeds", "LS1 4AB", "1041",
     "3 February 2027", "\u00a31,250.00", "5 March 2027", "12 March 2027", "26 March 2027"],
    ["J\u00fcrgen M\u00fcller", "Dear Mr M\u00fcller", "Flat 2", "Mill House", "York", "YO1 7HH",
     "1057", "10 February 2027", "\u00a386.40", "12 March 2027", "19 March 2027", "2 April 2027"],
    ["Brown & Sons Ltd", "", "Unit 5\r\nRiverside Park", "", "Hull", "HU2 8TD", "1063",
     "15 February 2027", "\u00a33,020.00", "17 March 2027", "24 March 2027", "7 April 2027"],
    ["Siobh\u00e1n O\u2019Neill", "Dear Ms O\u2019Neill", "3 Bridge Road", "", "Bath", "BA1 2QT",
     "1070", "20 February 2027", "\u00a3412.75", "22 March 2027", "29 March 2027", "12 April 2027"],
]

def cell(value):
    if any(c in value for c in ',"\r\n'):
        return '"' + value.replace('"', '""') + '"'
    return value

with open(sys.argv[1], "wb") as f:
    f.write(b"\xef\xbb\xbf")
    for r in rows:
        f.write((",".join(cell(v) for v in r) + "\r\n").encode("utf-8"))
PYTHON
