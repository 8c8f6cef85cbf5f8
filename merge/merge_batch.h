#pragma once
// A form merged with an address list: every row's letter filled and checked before any of
// them is written, printed or shown. Pure: the form's lines and the list's bytes in, the
// filled letters, the refusals and the warnings out. --merge and the print question's F5
// both use it.
//
// A row is refused (and with it the whole batch) when
//   - it has more values than the header has columns;
//   - a value holds a character the PC character set lacks: taken as its plain equivalent
//     (as --import takes one), unless `strict` or it has none; or a control character (a tab
//     is a blank, a line end inside a value starts a new line);
//   - its letter needs more than 150 lines.
// The batch is refused too when the letter uses a field that is neither a column of the list
// nor built in (DATE), when the list cannot be read, and when the rows asked for are none.
// A short row's missing values are empty, with a warning; so are a column named twice (the
// first counts) and a column without a name.
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"
#include "merge/address_list.h"
#include "merge/fields.h"

struct MergeOptions {
  AddressListOptions list;
  int firstRow = 1;  // the rows to merge, counted from 1 after the header
  int lastRow = 0;   // 0: to the last row
  bool strict = false;
};

struct MergedLetter {
  int row = 0;             // its row, from 1 after the header
  int fileLine = 0;        // the line of the address list the row starts on
  FieldValues values;      // by normalised name, code-page bytes
  std::vector<std::string> utf8Values;  // the row's values as read, one per column (file names)
  FilledLetter filled;
};

struct MergeBatch {
  std::vector<std::string> columns;     // the header as read, UTF-8
  std::vector<std::string> fields;      // the letter's field names, normalised, first-seen order
  std::vector<std::string> lacking;     // those that are neither a column nor built in
  std::vector<std::string> refusals;    // each names the row, the field and its place in the letter
  std::vector<std::string> warnings;
  std::vector<MergedLetter> letters;    // the rows asked for, in order (all of them, even refused)
  int rowsInList = 0;
  int plainCharacters = 0;              // characters taken as their plain equivalents
  std::string delimiter;                // as words: "comma", "semicolon", "tab" or the character
  std::string encoding;
};

// Merges `form` with the address list `listBytes`. True when nothing was refused; `batch`
// says what was found either way. A list that cannot be read gives its reason as the one
// refusal, prefixed by `listName`.
bool mergeBatch(const LetterBuffer& form, std::string_view listBytes, std::string_view listName,
                const MergeOptions& options, MergeBatch& batch);

// A UTF-8 value as code-page bytes: false with the character-based column (from 1) and the
// character that stands in the way. `plain` counts the characters taken as plain ones.
bool valueInCodePage(std::string_view utf8, bool strict, std::string& out, int& plain, int& badColumn,
                     char32_t& bad);

// "--rows A-B", "A-" or "A" as the first and last row (0 for "to the end"); false when it is
// none of these.
bool parseRowRange(std::string_view text, int& first, int& last);

// The bytes of an address list's file; false with the reason (no such file, not a plain file,
// larger than addressListSizeLimit, unreadable).
bool readAddressListFile(const std::string& path, std::string& bytes, std::string& why);
