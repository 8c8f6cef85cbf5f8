#pragma once
// How long the letter is: its lines, words and characters, and the pages it prints on. Pure
// text work on the letter.
#include "editor/letter_buffer.h"

struct LetterCounts {
  int lines = 0;        // down to the last line that is not blank (as F8 saves them)
  int words = 0;        // runs of characters other than blanks
  int characters = 0;   // the text of each line up to its last character, inner blanks counted
  int pages = 1;        // as printing makes them
  int cursorPage = 1;   // the page the cursor's line prints on
};

// Top-of-page lines hold no words or characters, and anchor marks are no characters.
LetterCounts countLetter(const LetterBuffer& letter, int cursorLine);
