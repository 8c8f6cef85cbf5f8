#pragma once
// The text operations behind selecting, copying, cutting and pasting: a run of the letter's
// characters taken out as clipped text with its line ends and their marks, and put back in
// elsewhere. Pure text work on the letter, without a screen: editor/selection.cpp gives them
// their keys.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"
#include "editor/text_place.h"

// Places here (TextPlace): line 151, column 1 is the place after the letter's last line.

// A run of characters from `from` up to (not including) `to`.
struct TextSpan {
  TextPlace from, to;
  bool empty() const { return !(from < to); }
};

// The span between two places in either order, widened so that a top-of-page line is taken
// whole or not at all: one that it begins on is taken from its column 1, one that it ends
// inside is taken to its end.
TextSpan spanBetween(const LetterBuffer& letter, TextPlace a, TextPlace b);

// What a copy holds: the lines it ended (their text from where the span took them, without
// trailing blanks, and each one's mark: blank, paragraph end or top of page), then the text
// after the last line end, up to where the span ended. A span inside one line has no ended
// lines; one from column 1 to column 1 has no text after them.
struct ClippedLine {
  std::string text;
  char mark = ' ';
  friend bool operator==(const ClippedLine&, const ClippedLine&) = default;
};
struct ClippedText {
  std::vector<ClippedLine> lines;
  std::string rest;
  bool empty() const { return lines.empty() && rest.empty(); }
  friend bool operator==(const ClippedText&, const ClippedText&) = default;
};

ClippedText copySpan(const LetterBuffer& letter, const TextSpan& span);

// Takes the span out: the text before it on its first line and the text after it on its last
// line become one line with the last line's mark (a line carried on to the next where the two
// halves do not fit in 72 columns), and the lines below move up. Gives where the span began.
TextPlace cutSpan(LetterBuffer& letter, const TextSpan& span);

// Puts the clipped text in at `at`: its first line continues the text before `at`, its rest is
// followed by the text after it, which keeps the line's mark; the lines between keep theirs.
// A top-of-page line always stands whole on a line of its own, so text meeting one is put on
// a line before it. A line longer than 72 columns carries its last words on to lines of their
// own, as insert typing does. An anchor mark is put in only while the letter holds none.
// Gives the place just after the text put in, or nothing when the letter would pass line 150,
// in which case it is left as it was.
std::optional<TextPlace> pasteText(LetterBuffer& letter, TextPlace at, const ClippedText& text);

// Text that arrives from the terminal's own paste as clipped text: each line end (Enter, or a
// line feed not after one) ends a line as a paragraph; a tab is a blank; other characters the
// letter cannot hold are left out.
ClippedText textFromTyped(std::string_view typed);

// The clipped text as the terminal's clipboard takes it: lines of UTF-8 separated by "\n"
// (a top-of-page line is an empty line), trailing blanks left out.
std::string clippedAsUtf8(const ClippedText& text);

// The first line holding an anchor mark, or 0.
int anchorLineOf(const LetterBuffer& letter);
