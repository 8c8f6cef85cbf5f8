#pragma once
// Printing the highlighted letter of the list, and a batch of letters as one job.
#include <string>
#include <vector>

#include "editor/letter_buffer.h"

// F3 on the list: the ready prompt, then the letter printed (Enter), nothing (Esc), or the
// letter printed for an address list (F5). True when the list's screen is still there (its
// rows 22-23 to be drawn again); false when another screen replaced it: the list is drawn anew.
bool printSelectedLetter();

// Letters printed one after another as one job named jobTitle, each from a new page with its
// own page numbers, as F3 prints one; F10 and Esc stop the job as they stop a print.
struct PrintedLetter {
  const LetterBuffer* letter;
  int lines;
};
void printLetters(const std::string& jobTitle, const std::vector<PrintedLetter>& letters);
