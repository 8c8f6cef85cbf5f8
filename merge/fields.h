#pragma once
// Fields in a letter and the letter filled from their values. Pure operations on the letter's
// lines, no screen and no files; the fill-in screen, the address lists and --merge use them.
//
// A field is written {{NAME}} or {{NAME|TEXT}}: NAME is letters, digits, blanks and "_"
// (at least one that is not a blank); TEXT, which the field gives when its value is empty, is
// any characters up to the first "}}" that hold no "{{". Anything else between double braces
// is ordinary text. A field may run on from the end of a line to the next line of the same
// paragraph (the editor wraps at the blanks inside one): that line break counts as one blank.
// Names match ignoring case, the blanks around them (and runs of blanks inside as one) and a
// byte-order mark in front.
#include <ctime>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"

// One field as written in a letter: {{NAME}} or {{NAME|TEXT}}.
struct Field {
  std::string name;      // as written, bytes of the code page
  std::string fallback;  // TEXT, when hasFallback
  bool hasFallback = false;
  int line = 0;    // where its "{{" stands: letter line from 1
  int column = 0;  // and text column from 1
};

// The fields of a letter's lines (code-page bytes), in the order they first appear; names as
// written. A line as the letter holds it has 72 text columns and the mark column; a shorter
// line is all text and ends its paragraph.
std::vector<Field> findFields(const std::vector<std::string>& lines);
std::vector<Field> findFields(const LetterBuffer& letter);
// The distinct names, in the order they first appear, normalised.
std::vector<std::string> fieldNames(const std::vector<std::string>& lines);
std::vector<std::string> fieldNames(const LetterBuffer& letter);

// A field name normalised for matching: blanks around trimmed (and each run inside taken as
// one blank), a byte-order mark (UTF-8's three bytes) in front dropped, small letters as their
// capitals (cp437Capital). Code-page bytes in, code-page bytes out.
std::string normaliseFieldName(std::string_view name);

// Values by normalised name, code-page bytes; a value may hold line ends ("\n"), each of which
// starts a new line ending a paragraph. Built-ins such as DATE are filled by the caller
// (addBuiltInFields).
using FieldValues = std::map<std::string, std::string>;

// The names the program fills itself, normalised: DATE.
bool isBuiltInField(std::string_view normalisedName);
// Adds the built-in values that `values` does not already hold (a column of an address list
// named DATE is the user's own and wins): DATE is todaysDate().
void addBuiltInFields(FieldValues& values);

// Today's date in the user's long form, as code-page bytes (characters the code page lacks as
// their plain equivalents). The form is LETTERS_DATE_FORMAT when set (a strftime format, in
// the user's LC_TIME), else the day, the month's full name and the year in the order and with
// the separators of the locale's numeric date: "January 3, 2027", "3 January 2027",
// "3. Januar 2027". `now` stands for the clock in tests.
std::string todaysDate();
std::string todaysDate(std::time_t now);

// The letter filled: each field replaced by its value (or fallback when empty), lines holding
// only fields that are all empty left out, paragraphs pushed past column 72 refilled as F5
// refills them. The result keeps the letter's line records (paragraph marks, top-of-page lines)
// as the buffer has them. A field whose name `values` lacks counts as empty (see `missing`).
struct FilledLetter {
  LetterBuffer letter;  // the filled letter; lines past `lines` are blank
  int lines = 0;        // lines up to the last that is not blank
  bool tooLong = false; // it needs more than 150 lines (the letter-full case): `letter` is cut
  Field overflow;       // then the field whose value pushed it past line 150, where it stands
  std::vector<std::string> missing;  // normalised names used but not in `values`, first-seen order
};
FilledLetter fillLetter(const LetterBuffer& letter, const FieldValues& values);
