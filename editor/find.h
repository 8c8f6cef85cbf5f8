#pragma once
// Finding text in the letter: the letter read as running text (a line end inside a paragraph
// reads as one blank, so a phrase that word carry broke over two lines is still found), every
// match of a pattern in it, and the match to go to from a place in the letter. Pure text work
// on the letter; the prompt and the screen are editor/find_screen.cpp.
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"
#include "editor/text_place.h"

// Places found here (TextPlace): column 73 stands for the end of a line's text where its line
// end reads as a blank; 74 for the end of a paragraph.

struct FindOptions {
  bool matchCase = false;   // off: a and A, and the code page's accented pairs (ä and Ä), are alike
  bool wholeWords = false;  // only matches with no letter or digit just before or after them
  bool backwards = false;   // toward the top of the letter
};

// The letter as running text: each byte and the place it came from. Lines keep their text up
// to its last character (inner blanks as they are); a line that goes on with the next line
// of its paragraph is followed by one blank, and the next line's leading blanks are skipped;
// the end of a paragraph, a blank line and a page break read as a line feed, which no typed
// pattern holds, so no match crosses them.
struct SearchText {
  std::string text;
  std::vector<TextPlace> places;  // one for each byte of text
};
SearchText searchText(const LetterBuffer& letter, int firstLine = 1, int lastLine = letterLines);

// Whether line n's text goes on with line n + 1's in one paragraph: n has no paragraph-end
// mark, and neither line is blank or a page break.
bool joinsNextLine(const LetterBuffer& letter, int n);

// One match: its first and its last character.
struct FindMatch {
  TextPlace first;
  TextPlace last;
};

// Every match of the pattern, from the top of the letter, none overlapping the one before.
// An empty pattern matches nothing.
std::vector<FindMatch> findAll(const LetterBuffer& letter, std::string_view pattern, const FindOptions& options);

// A letter or digit, as whole words are told: ASCII and the code page's accented and Greek
// letters.
bool isWordCharacter(unsigned char byte);

// The match to go to from a place: forward, the first starting after it (or at it, when
// atPlace is set), else the first of the letter (wrapped); backwards, the last starting before
// it, else the last of the letter (wrapped). index -1 when there is no match.
struct FoundMatch {
  int index = -1;
  bool wrapped = false;
};
FoundMatch pickMatch(const std::vector<FindMatch>& matches, TextPlace from, bool backwards, bool atPlace);
