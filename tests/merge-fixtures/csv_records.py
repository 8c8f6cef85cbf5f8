#!/usr/bin/env python3
# csv_records.py ENCODING DELIMITER FILE... - the records of each FILE as Python's csv module
# reads them, for the tests to compare with the program's reader: one line per record, each
# field as "x" and its UTF-8 in hexadecimal, separated by blanks; a line "=" after each file.
# A first line "sep=X" is left out (the reader takes it as the delimiter's name, Python does
# not), empty lines are no records, and a line break in a value is one "\n".
import csv
import io
import sys

encoding = {'UTF-8': 'utf-8', 'UTF-8 with byte-order mark': 'utf-8-sig', 'UTF-16LE': 'utf-16',
            'UTF-16BE': 'utf-16', 'Windows-1252': 'cp1252'}.get(sys.argv[1], sys.argv[1])
delimiter = {'tab': '\t'}.get(sys.argv[2], sys.argv[2])
for path in sys.argv[3:]:
    with open(path, encoding=encoding, newline='') as f:
        text = f.read()
    if text.startswith('\ufeff'):
        text = text[1:]
    if text.startswith('sep=') and len(text) >= 5 and (text[4] == '\t' or (' ' < text[4] < '\x7f' and text[4] != '"' and not text[4].isalnum())) and text[5:6] in ('', '\n', '\r'):
        text = text[5:]
        text = text[2:] if text.startswith('\r\n') else text[1:]
    for record in csv.reader(io.StringIO(text, newline=''), delimiter=delimiter):
        if not record:
            continue
        fields = [v.replace('\r\n', '\n').replace('\r', '\n') for v in record]
        print(' '.join('x' + v.encode('utf-8').hex() for v in fields))
    print('=')
