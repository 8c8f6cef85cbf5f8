/*
 * Shifts characters and whole lines about in a letter whose lines keep their length, so a removal
 * is made good with blanks and an insertion pushes something off the end. Splitting opens a blank
 * line below and writes over its start; carrying a word opens none and leaves that to the caller.
 * Columns are taken as given, so callers keep them in range.
 */
#include "editor/text_ops.h"

#include <algorithm>

namespace {
size_t at(int column) { return static_cast<size_t>(column - 1); }
}  // namespace

bool letterFull(const LetterBuffer& letter) { return !isBlankLine(letter.line(letterLines)); }

void openLineBelow(LetterBuffer& letter, int line) {
  if (line >= letterLines) return;  // there is no line below the last one
  for (int i = letterLines; i > line + 1; --i) letter.line(i) = letter.line(i - 1);
  letter.line(line + 1) = blankLine();
}

bool blankFrom(const std::string& line, int column) {
  for (int c = column; c <= textColumns; ++c) {
    if (line[at(c)] != ' ') return false;
  }
  return true;
}

int firstAnchorColumn(const std::string& line) {
  size_t p = line.find(anchorMark);
  // A match in the mark column counts as none.
  return (p == std::string::npos || p >= static_cast<size_t>(textColumns)) ? 0
                                                                           : static_cast<int>(p) + 1;
}

bool holdsAnchor(std::string_view text) { return text.find(anchorMark) != std::string_view::npos; }

void insertCharacter(std::string& line, int column, char ch) {
  // Copied backward because the ranges overlap: at column 70, 71 goes to 72 first, then 70 to 71.
  std::copy_backward(line.begin() + static_cast<long>(at(column)),
                     line.begin() + static_cast<long>(at(textColumns)),
                     line.begin() + static_cast<long>(at(markColumn)));
  line[at(column)] = ch;
}

void deleteCharacterAt(std::string& line, int column) {
  std::copy(line.begin() + static_cast<long>(at(column + 1)),
            line.begin() + static_cast<long>(at(markColumn)),
            line.begin() + static_cast<long>(at(column)));
  line[at(textColumns)] = ' ';
}

void blankToEnd(std::string& line, int column) {
  std::fill(line.begin() + static_cast<long>(at(column)),
            line.begin() + static_cast<long>(at(markColumn)), ' ');
}

CarriedWord carryLastWord(LetterBuffer& letter, int line) {
  std::string& from = letter.line(line);
  // Stops at the last blank: a word in columns 68 to 72 leaves j at 67. A blank in column 72
  // carries an empty word.
  int j = textColumns;
  while (j >= 1 && from[at(j)] != ' ') --j;
  CarriedWord result;
  if (j == 0) {
    // One unbroken run of 72 characters: it stays where it is, and no longer ends a paragraph.
    from[at(markColumn)] = ' ';
    return result;
  }
  result.carried = true;
  result.word = from.substr(at(j + 1), static_cast<size_t>(textColumns - j));
  blankToEnd(from, j + 1);
  letter.line(line + 1).replace(0, result.word.size(), result.word);
  return result;
}

void splitLineAt(LetterBuffer& letter, int line, int column) {
  openLineBelow(letter, line);
  std::string& from = letter.line(line);
  std::string rest = from.substr(at(column), static_cast<size_t>(markColumn - column));
  blankToEnd(from, column);
  letter.line(line + 1).replace(0, rest.size(), rest);
}

void deleteLine(LetterBuffer& letter, int line) {
  for (int i = line; i < letterLines; ++i) letter.line(i) = letter.line(i + 1);
  letter.line(letterLines) = blankLine();
}

void splitParagraphAt(LetterBuffer& letter, int line, int column) {
  // A blank mark goes down as a blank, so a split in mid-paragraph leaves the lower part without
  // an end.
  const char mark = letter.at(line, markColumn);
  splitLineAt(letter, line, column);
  letter.at(line + 1, markColumn) = mark;
  letter.at(line, markColumn) = paragraphMark;
}
