#pragma once
// The editor's commands for finding its way about the letter: find (Ctrl+F, F9 and Shift+F9),
// replace (Ctrl+R), go to (Ctrl+Home, Ctrl+End, Ctrl+G) and the letter's counts (Ctrl+W). Each
// returns the step at which the command loop goes on.
#include "editor/editor_screen.h"

Step findCommand();         // Ctrl+F: asks for the text and the options, then finds it
Step findAgain(bool back);  // F9 (back false) the next match, Shift+F9 (back true) the one before
Step replaceCommand();      // Ctrl+R: asks for the text and its replacement, then match by match
Step goToFirstLine();       // Ctrl+Home
Step goToLastLine();        // Ctrl+End: the last line with text, just past its text
Step goToLineCommand();     // Ctrl+G: asks for a line number
Step showCounts();          // Ctrl+W: lines, words, characters and pages on row 25

// Brings letter line n into the window (on its top row when it is not in it) with the cursor
// at text column `column` of it.
Step bringCursorTo(int n, int column);

// The prompt's texts and options are kept for the rest of the run; this forgets them (a fresh run).
void forgetFindMemory();
