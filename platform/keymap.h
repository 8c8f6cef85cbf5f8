#pragma once
// The keys the terminal delivers, as PC keys: ncurses key codes for the function and cursor
// keys, and characters for the rest.
#include <cstdint>
#include <span>

#include "platform/keys.h"

// One terminal key code and the PC key it stands for.
struct KeyMapping {
  int cursesCode;
  Key key;
};

// Every ncurses key code the program understands.
std::span<const KeyMapping> cursesKeyTable();

// A key code from ncurses (get_wch returned KEY_CODE_YES); noKey for one the program ignores.
Key keyFromCurses(int code);
// A typed character: Backspace (8 or 127) is 8, CR and LF are Enter (13), printable ASCII
// and Tab and Esc as they are, other characters as their code page byte; noKey when the
// program has no key for it.
Key keyFromCharacter(char32_t c);
