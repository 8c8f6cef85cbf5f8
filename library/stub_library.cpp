/*
 * Navigation without work behind it: each screen function returns a fixed destination, and no
 * title is accepted.
 */
#include "library/library_screens.h"
Next showLetterList() { return Next::MainMenu; }
Next newLetterFromMainMenu() { return Next::MainMenu; }
bool enterNewTitle() { return false; }
void loadLetter(int) {}
Next openSelectedLetter() { return Next::MainMenu; }
Next saveAndExit() { return Next::LetterList; }
