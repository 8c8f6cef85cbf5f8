/*
 * Turns what a terminal sends into PC keys by two routes: an ncurses key code is looked up in a
 * table, while raw bytes are matched against escape sequences or else read as characters. The list
 * of sequences is built first, from the terminal's own strings and a built-in set, and then handed
 * to each decode. Decoding keeps no state between calls: the caller holds the unread bytes, drops
 * as many as the returned length says, and comes back with more when it is 0.
 */
#include "platform/keymap.h"

#include <curses.h>

#include <array>
#include <string_view>

#include "platform/codepage.h"

namespace {
// keyFromCurses takes the first row whose code matches, so a second row for the same code would
// have no effect. Several codes may share one key, as KEY_HOME and KEY_A1 do.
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

// The terminfo names of the same keys.
constexpr std::array capabilityTable = {
    KeyCapability{"kf1", keyF1},    KeyCapability{"kf2", keyF2},    KeyCapability{"kf3", keyF3},
    KeyCapability{"kf4", keyF4},    KeyCapability{"kf5", keyF5},    KeyCapability{"kf6", keyF6},
    KeyCapability{"kf7", keyF7},    KeyCapability{"kf8", keyF8},    KeyCapability{"kf9", keyF9},
    KeyCapability{"kf10", keyF10},  KeyCapability{"kcuu1", keyUp},  KeyCapability{"kcud1", keyDown},
    KeyCapability{"kcub1", keyLeft}, KeyCapability{"kcuf1", keyRight}, KeyCapability{"kpp", keyPgUp},
    KeyCapability{"knp", keyPgDn},  KeyCapability{"khome", keyHome}, KeyCapability{"kend", keyEnd},
    KeyCapability{"kich1", keyIns}, KeyCapability{"kdch1", keyDel}, KeyCapability{"kbs", keyBackspace},
    KeyCapability{"kent", keyEnter}, KeyCapability{"ka1", keyHome}, KeyCapability{"ka3", keyPgUp},
    KeyCapability{"kc1", keyEnd},   KeyCapability{"kc3", keyPgDn},
};

// What xterm and its kin, the Linux console and rxvt send, in normal and application modes.
struct CommonSequence {
  const char* bytes;
  Key key;
};
constexpr CommonSequence commonSequences[] = {
    {"\x1b[A", keyUp},     {"\x1b[B", keyDown},   {"\x1b[C", keyRight},  {"\x1b[D", keyLeft},
    {"\x1bOA", keyUp},     {"\x1bOB", keyDown},   {"\x1bOC", keyRight},  {"\x1bOD", keyLeft},
    {"\x1b[H", keyHome},   {"\x1b[F", keyEnd},    {"\x1bOH", keyHome},   {"\x1bOF", keyEnd},
    {"\x1b[1~", keyHome},  {"\x1b[4~", keyEnd},   {"\x1b[7~", keyHome},  {"\x1b[8~", keyEnd},
    {"\x1b[2~", keyIns},   {"\x1b[3~", keyDel},   {"\x1b[5~", keyPgUp},  {"\x1b[6~", keyPgDn},
    {"\x1bOP", keyF1},     {"\x1bOQ", keyF2},     {"\x1bOR", keyF3},     {"\x1bOS", keyF4},
    {"\x1b[11~", keyF1},   {"\x1b[12~", keyF2},   {"\x1b[13~", keyF3},   {"\x1b[14~", keyF4},
    {"\x1b[15~", keyF5},   {"\x1b[17~", keyF6},   {"\x1b[18~", keyF7},   {"\x1b[19~", keyF8},
    {"\x1b[20~", keyF9},   {"\x1b[21~", keyF10},  {"\x1b[[A", keyF1},    {"\x1b[[B", keyF2},
    {"\x1b[[C", keyF3},    {"\x1b[[D", keyF4},    {"\x1b[[E", keyF5},    {"\x1bOM", keyEnter},
};

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
size_t utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  // C0 and C1 could only start overlong forms, and leads above F4 would pass U+10FFFF, so neither
  // counts as a lead.
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

DecodedKey decodeUtf8(std::string_view bytes, bool complete) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  size_t n = utf8Length(lead);
  if (n == 0) return {noKey, 1};
  if (bytes.size() < n) return complete ? DecodedKey{noKey, bytes.size()} : DecodedKey{};
  // decodeKey sends only leads from 0x80 up, so n is 2 to 4 here and the mask keeps just the
  // payload bits: C3 A9 gives C3 & 1F = 3, then 3 << 6 | 29 = E9.
  char32_t c = lead & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // The byte that broke the sequence is left unread, since it may start the next key.
    if ((b & 0xC0) != 0x80) return {noKey, i};  // broken: skip what was read of it
    c = c << 6 | (b & 0x3F);
  }
  return {keyFromCharacter(c), n};
}

// An escape sequence in the ECMA-48 form (CSI parameters, intermediates, a final byte; or SS3
// and one byte): its length, or 0 when the bytes end first.
size_t controlSequenceLength(std::string_view bytes) {
  if (bytes.size() < 2) return 0;
  if (bytes[1] == 'O') return bytes.size() >= 3 ? 3 : 0;
  if (bytes[1] != '[') return 0;
  for (size_t i = 2; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // For ESC [ 1 ; 5 A the final byte A is at index 5, so the length is 6.
    if (b >= 0x40 && b <= 0x7E) return i + 1;
    if (b < 0x20 || b > 0x3F) return i;  // not a sequence after all: taken up to here
  }
  return 0;
}
}  // namespace

std::span<const KeyMapping> cursesKeyTable() { return keyTable; }

std::span<const KeyCapability> keyCapabilityTable() { return capabilityTable; }

std::vector<KeySequence> keySequences(std::span<const KeySequence> fromDescription) {
  std::vector<KeySequence> all;
  // Only escape sequences: single bytes (Backspace as ^H or DEL) are characters already.
  for (const KeySequence& s : fromDescription)
    if (s.bytes.size() >= 2 && s.bytes[0] == '\x1b') all.push_back(s);
  // The description's strings are already in the list, so where both name the same bytes the
  // description's key wins.
  for (const CommonSequence& c : commonSequences) {
    bool known = false;
    for (const KeySequence& s : all) known = known || s.bytes == c.bytes;
    if (!known) all.push_back({c.bytes, c.key});
  }
  return all;
}

DecodedKey decodeKey(std::string_view bytes, std::span<const KeySequence> sequences, bool unicode, bool complete) {
  if (bytes.empty()) return {};
  auto first = static_cast<unsigned char>(bytes[0]);
  if (first != 0x1b) {
    if (unicode && first >= 0x80) return decodeUtf8(bytes, complete);
    // Without unicode, a byte from 0x80 up is taken as the code point of the same number, so E9 is
    // read as U+00E9.
    return {keyFromCharacter(first), 1};
  }
  const KeySequence* match = nullptr;
  bool mayGoOn = false;
  for (const KeySequence& s : sequences) {
    if (bytes.size() >= s.bytes.size()) {
      if (bytes.substr(0, s.bytes.size()) == s.bytes && (!match || s.bytes.size() > match->bytes.size())) match = &s;
    } else if (std::string_view(s.bytes).substr(0, bytes.size()) == bytes) {
      mayGoOn = true;
    }
  }
  // A lone Esc begins every sequence that keySequences returns, so it waits here until the caller
  // sets complete. A match waits too while a longer sequence could still follow; with complete
  // set, the longest match wins.
  if (mayGoOn && !complete) return {};
  if (match) return {match->key, match->bytes.size()};
  size_t length = controlSequenceLength(bytes);
  if (length > 0) return {noKey, length};
  // An unlisted sequence cut short, such as ESC [ 1 ;, waits for its final byte. With complete set
  // it falls through to Esc, and the rest is then read as plain characters.
  if (!complete && bytes.size() >= 2 && (bytes[1] == '[' || bytes[1] == 'O')) return {};
  return {keyEsc, 1};  // a lone Esc; what follows it is read on its own
}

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
