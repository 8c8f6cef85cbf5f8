#pragma once
// The spelling walk of the editor (Ctrl+T, F12): the unknown words from the cursor to the end
// of the letter and on from its start up to where it began, each shown in the window with the
// dictionary's suggestions on the rows of the legend, to replace, skip, or add to the
// package's word list.
#include "editor/editor_screen.h"

Step spellingWalk();

// The words skipped with F1 for the rest of the run (tests start afresh).
void forgetSkippedWords();
