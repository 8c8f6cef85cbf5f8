// The key decoder: whatever code ncurses hands over, and whatever character is typed, the
// program sees no key, a character 1-255, or one of the extended keys it knows.
#include <cstring>

#include "fuzz/fuzz_support.h"
#include "platform/codepage.h"
#include "platform/keymap.h"

namespace {
bool knownExtendedKey(Key k) {
  for (const KeyMapping& m : cursesKeyTable())
    if (m.key == k) return true;
  return false;
}

uint32_t word(FuzzBytes& in) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v = v << 8 | in.byte();
  return v;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  while (!in.empty()) {
    const bool fromCurses = in.byte() & 1;
    const uint32_t v = word(in);
    if (fromCurses) {
      Key k = keyFromCurses(static_cast<int>(v));
      FUZZ_CHECK(k == noKey || knownExtendedKey(k), "curses code " + std::to_string(v) + " gave an unknown key");
      continue;
    }
    const char32_t c = static_cast<char32_t>(v);
    Key k = keyFromCharacter(c);
    FUZZ_CHECK(k == noKey || (k >= 1 && k <= 255), "character " + std::to_string(v) + " gave an extended key");
    // A character above ASCII comes in only as the byte whose glyph it is.
    if (c >= 128 && k != noKey) FUZZ_CHECK(cp437Unicode[static_cast<size_t>(k)] == c, "wrong code page byte");
    // Control characters other than the editing keys never reach the program as text.
    if (c < 32 && k != noKey) FUZZ_CHECK(k == 8 || k == 9 || k == 13 || k == 27, "control character passed through");
    int byte = cp437FromUnicode(c);
    FUZZ_CHECK(byte == -1 || (byte >= 128 && byte <= 255), "code page byte out of range");
  }
  return 0;
}
