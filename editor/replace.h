#pragma once
// Replacing one match found in the letter (editor/find.h) by other text, as typing it in
// insert mode over the match would: the rest of the line moves along, and a paragraph that
// the replacement pushes past column 72 (or a match that ran over a line end) is refilled to a
// ragged right margin as F5 refills it, that paragraph alone. Pure text work on the letter.
#include <cstdint>
#include <string_view>

#include "editor/find.h"
#include "editor/letter_buffer.h"

struct Replacement {
  bool done = false;  // false: the refilled paragraph needs more lines than the letter has free;
                      // nothing changed
  TextPlace after;    // where the text after the replacement now starts (the search goes on there)
};

// Replaces the match (found in this letter as it stands) by `with`. anchorLine follows the
// anchor mark of a refilled paragraph and the lines that move up or down below it.
Replacement replaceMatch(LetterBuffer& letter, const FindMatch& match, std::string_view with, int16_t& anchorLine);

// The words of a paragraph's running text filled into lines of at most 72 columns, the first
// line indented by the blanks the text starts with; a word longer than a line is cut at column
// 72. The place of every byte of the text (a blank between words: where the next word starts
// or, at the end, just past the last) is given as a line from 0 and a column.
struct FilledParagraph {
  std::vector<std::string> lines;     // text columns only, not padded
  std::vector<TextPlace> places;      // one for each byte of the text, and one for its end
};
FilledParagraph fillParagraph(std::string_view text);
