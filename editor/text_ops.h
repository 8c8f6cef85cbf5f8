#pragma once
// Text operations on the letter that need no screen.
#include "editor/letter_buffer.h"

// The letter is full when line 150 is not 73 blanks (a line holding only a mark is full).
bool letterFull(const LetterBuffer& letter);
// Lines below `line` move down by one (line 150's content is lost) and line + 1 becomes blank.
void openLineBelow(LetterBuffer& letter, int line);
