#pragma once
// The thin layer over ncurses that the terminal presenter uses: ncurses sets the terminal up
// (its description, raw keys without echo, keypad mode, the alternate screen) and gives it
// back; drawing and reading keys go past it, with the control strings and key strings taken
// from the description here. It is kept apart because the ncurses header's names (clear,
// beep, ...) collide with the console's own.
#include <string>
#include <vector>

#include "platform/terminal/keymap.h"
#include "platform/terminal/screen_writer.h"

// Sets up the terminal and fills in its codes. False when the terminal cannot be used (the
// reason is on standard error).
bool cursesStart(TerminalCodes& codes);
// The codes a terminal description gives, without a terminal (for tests and tools): false
// when TERM names no known description.
bool terminalCodesOf(const char* term, bool unicode, TerminalCodes& codes);
// Gives the terminal back: plain colours and a normal cursor, then endwin. Safe from a crash
// handler.
void cursesEnd();
void cursesResume();  // take it again after cursesEnd(); the screen is then to be drawn anew
void cursesResize(int rows, int cols);
// The terminal's string that puts base64 text on its clipboard, from the description's form
// (TerminalCodes::clipboardSet); empty when there is none.
std::string clipboardCode(const std::string& clipboardSet, const std::string& base64);
int cursesRows();
int cursesColumns();

// The key strings of the terminal's description, for the keys the program knows.
std::vector<KeySequence> cursesKeyStrings();
// The same for the description TERM names, without a terminal, and one string of it by its
// terminfo name (empty where it has none); for tests and tools.
std::vector<KeySequence> keyStringsOf(const char* term);
std::string keyStringOf(const char* term, const char* name);
