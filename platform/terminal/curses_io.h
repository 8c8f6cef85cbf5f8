#pragma once
// The thin layer over the terminal library (ncurses' terminfo level) that the terminal
// presenter uses: the terminal's description gives the control strings and key strings, and
// here the terminal is taken over for the screens (raw keys without echo, keypad mode, the
// alternate screen, the scrolling region) and given back as it was found. Drawing and reading
// keys go past the library; its screen level (windows, its own redrawing) is not used, so
// none of its windows take memory. It is kept apart because the library's header's names
// (clear, beep, ...) collide with the console's own.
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
// What the program sends to take a terminal of that description and height over, and what it
// sends to give it back after the frame writer's own restore (for tests and tools): false when
// TERM names no known description.
bool terminalTakeOverOf(const char* term, int rows, std::string& takeOver, std::string& giveBack);
// Gives the terminal back: plain colours and a normal cursor, the normal screen and keypad,
// and the modes it was found in. Safe from a crash handler.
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
