#pragma once
// The keys the terminal delivers, as PC keys: the byte sequences the terminal sends for its
// function and cursor keys, and characters for the rest.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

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
// Unknown escape sequences are taken whole and give noKey. unicode: bytes are UTF-8; else
// each byte is a character of its own.
struct DecodedKey {
  Key key = noKey;
  size_t length = 0;
};
DecodedKey decodeKey(std::string_view bytes, std::span<const KeySequence> sequences, bool unicode, bool complete);
