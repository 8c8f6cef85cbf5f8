#pragma once
// Laying out the letter's text: centring a line, pushing text along to a tab stop, refilling
// every paragraph and justifying the refilled lines. Pure operations on the letter; the screen
// is drawn by the commands in editor/layout_commands.cpp.
#include <cstdint>
#include <string>

#include "editor/letter_buffer.h"

// Centres the text of line n between text columns 1 and 72 and makes it a paragraph of its
// own: its mark and the mark of the line above (unless n is 1 or the line above is a
// top-of-page line) become paragraph-end marks. A blank text, or one whose last character
// stands at column 71 or 72 once its leading blanks are gone, is left alone: returns false.
bool centerLine(LetterBuffer& letter, int n);

// The smallest stop greater than text column `column`, or 0 when there is none (empty slots
// do not count; a stop past column 72 counts as none).
int nextTabStop(const TabStops& stops, int column);

// What pushing a line's text along to a tab stop did.
enum class TabPush {
  Pushed,   // only blanks passed column 72: the line kept its place
  Split,    // the text pushed past column 72 went to a new line opened below
  Refused,  // a new line was needed but the letter is full: nothing changed
};
// `count` blanks go in at text column `column` of line n. What passes column 72 is dropped
// when it is all blanks, else moves to the start of a new line below (when line 150 is blank).
// anchorLine follows an anchor mark that moves down, and the lines below that move down.
TabPush pushTextAlong(LetterBuffer& letter, int n, int column, int count, int16_t& anchorLine);

// Refills every paragraph of the letter to a ragged right margin of column 72 and gathers the
// text at the top. Blank lines vanish; top-of-page lines and one-line paragraphs (headings,
// centred lines, blank lines with a paragraph-end mark) that follow the end of a paragraph
// keep their text. anchorLine becomes the line where the anchor mark lands. Returns the write
// line at the end: every line below it is blank, and it is itself blank unless it holds the
// last line of a last paragraph that has no paragraph-end mark.
int reformatLetter(LetterBuffer& letter, int16_t& anchorLine);

// Widens the gaps between words of lines 1 to lastLine until each line's last word ends at
// column 72. The last line of a paragraph, the line before a top-of-page line, and lines with
// fewer than two words stay ragged.
void justifyLetter(LetterBuffer& letter, int lastLine);

// The most blanks justifying one line can take; the loop stops there whatever the text.
constexpr int justifyStepLimit = textColumns * textColumns;
// Justifies one line's text columns (the mark column is kept): blanks go into the gaps between
// words from left to right, pass after pass, until column 72 holds a character. A text with
// fewer than two words is left alone. Returns the number of blanks inserted on the way, which
// counts the steps of the loop.
int justifyLineText(std::string& line);
