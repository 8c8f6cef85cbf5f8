// Random letters full of braces, bars and blanks, with random values for their fields: every
// field found stands where it says, and the filled letter keeps its shape: 73 characters a
// line, only the known marks, whole top-of-page lines, none lost or made, at most 150 lines.
//
// Input: the letter (a byte for the number of lines, then a kind byte and up to 72 bytes per
// line up to a byte 0xFF), then values, each up to a byte 0xFF, given to the names in order.
#include <string>

#include "fuzz/fuzz_support.h"
#include "merge/fields.h"

namespace {
// Mostly the characters fields are made of, so that the input finds their corners.
char letterCharacter(uint8_t b) {
  static const char alphabet[] = "{{}}||  __aAbB12{}xy\x81\x9A";
  if (b >= 0xF0) return static_cast<char>(b);
  return alphabet[b % (sizeof alphabet - 1)];
}

int topOfPageCount(const LetterBuffer& letter, int lines) {
  int count = 0;
  for (int n = 1; n <= lines; ++n) count += isTopOfPage(letter.line(n));
  return count;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  LetterBuffer letter;
  const int lines = in.number(0, letterLines);
  for (int n = 1; n <= lines; ++n) {
    const uint8_t kind = in.byte();
    if (kind % 11 == 0) {
      letter.line(n) = topOfPageLine();
      continue;
    }
    const std::string text = in.part("\xFF").substr(0, textColumns);
    std::string& line = letter.line(n);
    for (size_t i = 0; i < text.size(); ++i) line[i] = letterCharacter(static_cast<uint8_t>(text[i]));
    if (kind % 3 == 0) line[markColumn - 1] = paragraphMark;
  }

  const std::vector<Field> fields = findFields(letter);
  for (const Field& f : fields) {
    FUZZ_CHECK(f.line >= 1 && f.line <= letterLines && f.column >= 1 && f.column < textColumns,
               "a field stands outside the letter");
    FUZZ_CHECK(letter.line(f.line).compare(static_cast<size_t>(f.column - 1), 2, "{{") == 0,
               "a field does not start with its braces");
    FUZZ_CHECK(!normaliseFieldName(f.name).empty(), "a field without a name");
  }

  FieldValues values;
  for (const std::string& name : fieldNames(letter)) {
    if (in.empty()) break;
    values[name] = in.part("\xFF");
  }
  const FilledLetter filled = fillLetter(letter, values);
  FUZZ_CHECK(filled.lines >= 0 && filled.lines <= letterLines, "more lines than a letter holds");
  static const std::string rule = topOfPageLine();
  for (int n = 1; n <= letterLines; ++n) {
    const std::string& l = filled.letter.line(n);
    FUZZ_CHECK(l.size() == static_cast<size_t>(lineLength), "a line is not 73 characters");
    const char mark = l[markColumn - 1];
    FUZZ_CHECK(mark == ' ' || mark == paragraphMark || mark == topOfPageMark, "a strange mark");
    FUZZ_CHECK(mark != topOfPageMark || l == rule, "a damaged top-of-page line");
    FUZZ_CHECK(n <= filled.lines || isBlankLine(l), "a line past the letter's end");
  }
  if (!filled.tooLong)
    FUZZ_CHECK(topOfPageCount(filled.letter, filled.lines) == topOfPageCount(letter, lines),
               "a top-of-page line lost or made");
  return 0;
}
