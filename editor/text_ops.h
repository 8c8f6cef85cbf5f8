#pragma once
// Text operations on the letter that need no screen. Every operation leaves each line exactly
// 73 characters long; columns count from 1 (72 text columns, then the mark column).
#include <string>
#include <string_view>

#include "editor/letter_buffer.h"

// The letter is full when line 150 is not 73 blanks (a line holding only a mark is full).
bool letterFull(const LetterBuffer& letter);
// Lines below `line` move down by one (line 150's content is lost) and line + 1 becomes blank.
void openLineBelow(LetterBuffer& letter, int line);

// Text columns `column` to 72 of the line are all blanks (the mark column is not looked at).
bool blankFrom(const std::string& line, int column);
// The column of the line's first anchor mark, or 0 when it holds none.
int firstAnchorColumn(const std::string& line);
bool holdsAnchor(std::string_view text);

// ch goes into text column `column`; columns column..71 move one right and column 72's
// character leaves the line. The mark column keeps its value.
void insertCharacter(std::string& line, int column, char ch);
// The character at `column` leaves the line; columns column+1..72 move one left and column
// 72 becomes a blank. The mark column keeps its value.
void deleteCharacterAt(std::string& line, int column);
// Text columns `column` to 72 become blanks; the mark column keeps its value.
void blankToEnd(std::string& line, int column);

// The word at the end of a line, carried to the start of the next line.
struct CarriedWord {
  bool carried = false;  // false: the line held no blank, so nothing could be carried
  std::string word;      // the characters taken from the end of the line (empty after a blank)
};
// Takes the characters after the last blank of `line` off its end and writes them at text
// columns 1.. of line + 1, which the caller has made sure is blank. When the text holds no
// blank at all, the line keeps its text, its mark column becomes a blank and nothing moves.
// `line` is below 150.
CarriedWord carryLastWord(LetterBuffer& letter, int line);

// Opens a line below `line` and moves text columns `column`..72 of `line` to columns 1.. of
// the new line, leaving blanks behind. Both mark columns: the line keeps its own, the new line
// has none. `line` is below 150.
void splitLineAt(LetterBuffer& letter, int line, int column);
// Enter's split in insert mode: splitLineAt, then the line's own mark goes to the new line with
// the text it ends, and the line becomes the end of a paragraph. `line` is below 150.
void splitParagraphAt(LetterBuffer& letter, int line, int column);

// Line `line` leaves the letter: the lines below move up by one and line 150 becomes blank.
void deleteLine(LetterBuffer& letter, int line);
