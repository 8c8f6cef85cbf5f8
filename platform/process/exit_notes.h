#pragma once
// Lines for standard error when the program ends (where a letter was kept, why the printer
// was refused): the screen that could have shown them is gone by then, and a message the user
// never saw is worth nothing. They outlive a restart of the program from the error box.
#include <string>
#include <vector>

void noteAtExit(const std::string& line);  // a line said once, however often it is noted
void printExitNotes();                      // writes them to standard error and forgets them
const std::vector<std::string>& exitNotes();
void forgetExitNotes();                     // tests
