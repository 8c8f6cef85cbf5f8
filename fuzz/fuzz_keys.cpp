// The key decoder: whatever code ncurses hands over, whatever character is typed and whatever
// bytes the terminal sends, the program sees no key, a character 1-255, or an extended key; a
// decoded key never takes more bytes than there are, and once the escape delay is over every
// byte is taken. Ctrl+Y and Ctrl+Z, the editor's redo and undo, are never lost inside another
// key. The bytes read in the locale's character set: in a set of one byte a character every
// byte is one key; and keys come out the same however the bytes are cut between reads.
#include <cstring>
#include <string_view>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "platform/text/codepage.h"
#include "platform/terminal/input_charset.h"
#include "platform/terminal/keymap.h"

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

// The keys of bytes decoded as the presenter does before the escape delay ends, and what is
// left waiting for more.
std::vector<Key> decodeAll(std::string& bytes, const std::vector<KeySequence>& sequences) {
  std::vector<Key> keys;
  size_t at = 0;
  while (at < bytes.size()) {
    DecodedKey d = decodeKey(std::string_view(bytes).substr(at), sequences, true, false);
    if (d.length == 0) break;
    at += d.length;
    if (d.key != noKey) keys.push_back(d.key);
  }
  bytes.erase(0, at);
  return keys;
}

// The terminal's character set, chosen by the input: UTF-8, ASCII alone (the C locale),
// Latin-1, or a table of characters the input gives.
InputCharset charsetFrom(FuzzBytes& in) {
  InputCharset c;
  const uint8_t kind = in.byte() % 4;
  c.utf8 = kind == 0;
  for (size_t i = 0; i < c.high.size(); ++i) {
    if (kind == 1) c.high[i] = 0xFFFD;
    if (kind == 2) c.high[i] = static_cast<char32_t>(128 + i);
    if (kind == 3) c.high[i] = static_cast<char32_t>((in.byte() << 8 | in.byte()) % (0x10000 - 0x80) + 0x80);
  }
  return c;
}

// Keys read from bytes the terminal sent in the character set, the bytes cut into two reads.
void readInCharset(std::string_view sent, const InputCharset& charset, size_t cut) {
  static const std::vector<KeySequence> sequences = keySequences({});
  std::string whole;
  appendInput(whole, sent, charset);
  std::string pending;
  appendInput(pending, sent.substr(0, cut), charset);
  std::vector<Key> split = decodeAll(pending, sequences);
  appendInput(pending, sent.substr(cut), charset);
  std::vector<Key> rest = decodeAll(pending, sequences);
  split.insert(split.end(), rest.begin(), rest.end());
  FUZZ_CHECK(split == decodeAll(whole, sequences), "keys changed with where the reads were cut");
  FUZZ_CHECK(pending == whole, "a cut left other bytes waiting");
  if (!charset.utf8 && sent.find('\x1b') == std::string_view::npos) {
    FUZZ_CHECK(whole.empty(), "bytes of one byte a character waited for more");
    FUZZ_CHECK(split.size() == sent.size(), "a byte of one byte a character was not one key");
    for (size_t i = 0; i < sent.size(); ++i) {
      auto b = static_cast<uint8_t>(sent[i]);
      if (b < 128) continue;
      const int cp = cp437FromUnicode(charset.high[b - 128]);
      FUZZ_CHECK(split[i] == (cp < 0 ? keyUnnamed : cp), "a byte was not the code page's character of the locale's");
    }
  }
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
    FUZZ_CHECK(k != noKey, "character " + std::to_string(v) + " gave no key");
    FUZZ_CHECK((k >= 1 && k <= 255) || k == keyCtrlAt || k == keyUnnamed,
               "character " + std::to_string(v) + " gave an extended key other than Ctrl+@ or an unnamed one");
    // A character above ASCII comes in only as the byte whose glyph it is.
    if (c >= 128 && k <= 255) FUZZ_CHECK(cp437Unicode[static_cast<size_t>(k)] == c, "wrong code page byte");
    // Below 128 a character is the PC's key of that code (DEL is Backspace, NUL Ctrl+@).
    if (c < 128) FUZZ_CHECK(k == (c == 0 ? keyCtrlAt : c == 127 ? keyBackspace : static_cast<Key>(c)), "ASCII changed");
    int byte = cp437FromUnicode(c);
    FUZZ_CHECK(byte == -1 || (byte >= 128 && byte <= 255), "code page byte out of range");
  }
  // The whole input as bytes from the terminal, as the presenter decodes them.
  static const std::vector<KeySequence> sequences = keySequences({});
  std::string_view bytes(reinterpret_cast<const char*>(data), size);
  for (bool unicode : {true, false}) {
    for (bool complete : {false, true}) {
      std::string_view rest = bytes;
      while (!rest.empty()) {
        DecodedKey d = decodeKey(rest, sequences, unicode, complete);
        FUZZ_CHECK(d.length <= rest.size(), "a key took more bytes than there were");
        FUZZ_CHECK(d.key == noKey || (d.key >= 1 && d.key <= extendedKey(255)), "a key out of range");
        if (d.length == 0) {
          FUZZ_CHECK(!complete, "waited for more after the escape delay");
          break;
        }
        // Such a byte is a key of its own, or Alt with it right after the ESC of its key.
        for (size_t i = 0; i < d.length; ++i) {
          const char b = rest[i];
          if (b != keyCtrlY && b != keyCtrlZ) continue;
          const bool alone = i == 0 && d.length == 1 && d.key == b;
          const bool withAlt = i == 1 && rest[0] == '\x1b' && d.length == 2 && d.key == keyUnnamed;
          FUZZ_CHECK(alone || withAlt, "Ctrl+Y or Ctrl+Z taken into another key");
        }
        rest.remove_prefix(d.length);
      }
    }
  }
  // The same bytes in a character set the first byte chooses, cut where the second says.
  FuzzBytes head{data, size};
  InputCharset charset = charsetFrom(head);
  const size_t cut = size == 0 ? 0 : head.byte() % (size + 1);
  readInCharset(bytes, charset, cut);
  return 0;
}
