#pragma once
// Printing the highlighted letter of the list, and a batch of letters as one job.
#include <string>
#include <vector>

#include "editor/letter_buffer.h"

// F3 on the list: the print question, then the letter printed (Enter), nothing (Esc), or the
// letter printed for an address list (F5), on the printer the question names. True when the list's screen is still there (its
// rows 22-23 to be drawn again); false when another screen replaced it: the list is drawn anew.
bool printSelectedLetter();

// Letters printed one after another as one job named jobTitle, each from a new page with its
// own page numbers, as F3 prints one; F10 and Esc stop the job as they stop a print.
struct PrintedLetter {
  const LetterBuffer* letter;
  int lines;
};
void printLetters(const std::string& jobTitle, const std::vector<PrintedLetter>& letters);

// Printing the letter the program holds (the one being edited), lines 1..lineCount as they
// stand, unsaved changes included: "PRINTING" on row 23 while it runs, F10 or Esc stops. A
// printer that is not ready raises its error (RaisedError) for the caller to show.
void printHeldLetter(int lineCount);
