#include "platform/keymap.h"

#include <curses.h>

#include <array>

#include "platform/codepage.h"

namespace {
constexpr std::array keyTable = {
    KeyMapping{KEY_F(1), keyF1},
    KeyMapping{KEY_F(2), keyF2},
    KeyMapping{KEY_F(3), keyF3},
    KeyMapping{KEY_F(4), keyF4},
    KeyMapping{KEY_F(5), keyF5},
    KeyMapping{KEY_F(6), keyF6},
    KeyMapping{KEY_F(7), keyF7},
    KeyMapping{KEY_F(8), keyF8},
    KeyMapping{KEY_F(9), keyF9},
    KeyMapping{KEY_F(10), keyF10},
    KeyMapping{KEY_UP, keyUp},
    KeyMapping{KEY_DOWN, keyDown},
    KeyMapping{KEY_LEFT, keyLeft},
    KeyMapping{KEY_RIGHT, keyRight},
    KeyMapping{KEY_PPAGE, keyPgUp},
    KeyMapping{KEY_NPAGE, keyPgDn},
    KeyMapping{KEY_HOME, keyHome},
    KeyMapping{KEY_END, keyEnd},
    KeyMapping{KEY_IC, keyIns},
    KeyMapping{KEY_DC, keyDel},
    KeyMapping{KEY_BACKSPACE, keyBackspace},
    KeyMapping{KEY_ENTER, keyEnter},
    // The keypad's corners where the terminal reports them apart from the cursor block.
    KeyMapping{KEY_A1, keyHome},
    KeyMapping{KEY_A3, keyPgUp},
    KeyMapping{KEY_C1, keyEnd},
    KeyMapping{KEY_C3, keyPgDn},
};
}  // namespace

std::span<const KeyMapping> cursesKeyTable() { return keyTable; }

Key keyFromCurses(int code) {
  for (const KeyMapping& m : keyTable)
    if (m.cursesCode == code) return m.key;
  return noKey;
}

Key keyFromCharacter(char32_t c) {
  switch (c) {
    case 8:
    case 127:
      return keyBackspace;
    case '\r':
    case '\n':
      return keyEnter;
    case '\t':
      return keyTab;
    case 27:
      return keyEsc;
    default:
      break;
  }
  if (c >= 32 && c < 127) return static_cast<Key>(c);
  if (c < 128) return noKey;  // other control characters
  int byte = cp437FromUnicode(c);
  return byte < 0 ? noKey : byte;
}
