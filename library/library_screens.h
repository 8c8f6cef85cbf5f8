#pragma once
// The library's screens: the letter list with deletion, the title entry, loading and saving.
#include <optional>

#include "app/flow.h"

Next showLetterList();          // never returns to the list: gives the screen that follows
Next newLetterFromMainMenu();   // title entry for the personal library, then the editor or the menu
bool enterNewTitle();           // false when the user backed out with Esc
void loadLetter(int record);    // index record's title and lines into the program's letter
Next openSelectedLetter();      // load the highlighted letter for editing
// F8 in the editor: write the letter, then the list; nothing when the user chose to go back to
// the letter rather than replace the version another user saved meanwhile.
std::optional<Next> saveAndExit();
