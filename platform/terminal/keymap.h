#pragma once
// The keys the terminal delivers, as PC keys: the byte sequences the terminal sends for its
// function and cursor keys, and characters for the rest.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/keys.h"

// One terminal key code and the PC key it stands for.
struct KeyMapping {
  int cursesCode;
  Key key;
};

// Every ncurses key code the program understands.
std::span<const KeyMapping> cursesKeyTable();

// A key code from ncurses (get_wch returned KEY_CODE_YES); noKey for one the program ignores.
Key keyFromCurses(int code);
// A typed character as the PC's keyboard gives it: ASCII as it is (control characters too:
// 8 Backspace, 9 Tab, 13 Enter, 27 Esc, 10 Ctrl+Enter, the others Ctrl with a letter), DEL (127)
// as Backspace, NUL as Ctrl+@ (extended 3), other characters as their code page byte, and
// keyUnnamed for one the code page has not.
Key keyFromCharacter(char32_t c);

// Alt with a key of the typewriter block, as the PC gives it: the extended key of its scan code
// (letters in either case alike, digits, - = [ ] ; ' ` \ , . /, Backspace, Enter, Tab), or
// keyUnnamed.
Key altKey(char32_t c);

// A key string of the terminal's description, by its terminfo name, and its PC key.
struct KeyCapability {
  const char* name;
  Key key;
};
std::span<const KeyCapability> keyCapabilityTable();

// A byte sequence that a terminal sends for one key.
struct KeySequence {
  std::string bytes;
  Key key;
};

// The sequences the keys send: the terminal's own (from its description, first) and the ones
// the common terminals send, so a key works even where the description names another form.
std::vector<KeySequence> keySequences(std::span<const KeySequence> fromDescription);

// The first key in bytes and how many bytes it took. A length of 0 means the bytes so far
// begin a sequence that may go on: the caller waits for more, and once no more come (the
// escape delay) decodes again with complete set, which always takes at least one byte.
// unicode: bytes are UTF-8; else each byte is a character of its own.
//  - A key string (the description's or a common one) is its key.
//  - Another whole escape sequence is the key it stands for in xterm's, rxvt's or the Linux
//    console's forms (Ctrl+Left, Shift+F1, F11 ...: PC codes the screens refuse), or
//    keyUnnamed; a sequence broken by a byte that belongs to none is dropped (noKey).
//  - ESC and a character that starts no sequence, read together (within the escape delay), is
//    one chord: Alt with that key (altKey). ESC followed by ESC is Esc, then what follows.
//  - ESC alone once the delay is over is Esc; ESC [ or ESC O alone then is Alt+[ or Alt+O, and
//    a sequence cut short is keyUnnamed, taken whole.
struct DecodedKey {
  Key key = noKey;
  size_t length = 0;
};
DecodedKey decodeKey(std::string_view bytes, std::span<const KeySequence> sequences, bool unicode, bool complete);
