#include "platform/terminal/keymap.h"

#include <curses.h>

#include <array>
#include <string_view>

#include "platform/text/codepage.h"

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

// The terminfo names of the keys the descriptions give: the ones the program uses, and a few
// it refuses (F11, F12, Shift+Tab, the keypad's centre) so that they are known as keys.
constexpr std::array capabilityTable = {
    KeyCapability{"kf1", keyF1},    KeyCapability{"kf2", keyF2},    KeyCapability{"kf3", keyF3},
    KeyCapability{"kf4", keyF4},    KeyCapability{"kf5", keyF5},    KeyCapability{"kf6", keyF6},
    KeyCapability{"kf7", keyF7},    KeyCapability{"kf8", keyF8},    KeyCapability{"kf9", keyF9},
    KeyCapability{"kf10", keyF10},  KeyCapability{"kcuu1", keyUp},  KeyCapability{"kcud1", keyDown},
    KeyCapability{"kcub1", keyLeft}, KeyCapability{"kcuf1", keyRight}, KeyCapability{"kpp", keyPgUp},
    KeyCapability{"knp", keyPgDn},  KeyCapability{"khome", keyHome}, KeyCapability{"kend", keyEnd},
    KeyCapability{"kich1", keyIns}, KeyCapability{"kdch1", keyDel}, KeyCapability{"kbs", keyBackspace},
    KeyCapability{"kent", keyEnter}, KeyCapability{"ka1", keyHome}, KeyCapability{"ka3", keyPgUp},
    KeyCapability{"kc1", keyEnd},   KeyCapability{"kc3", keyPgDn},  KeyCapability{"kf11", keyF11},
    KeyCapability{"kf12", keyF12},  KeyCapability{"kcbt", keyShiftTab}, KeyCapability{"kb2", keyKeypad5},
    // Ctrl+Home and Ctrl+End, where the description names them (its extended capabilities).
    // Shift+F9 has no name of its own: each kind of terminal numbers its shifted function keys
    // its own way, and the sequence forms below know them all.
    KeyCapability{"kHOM5", keyCtrlHome}, KeyCapability{"kEND5", keyCtrlEnd},
    // Shift with the grey keys, where the description names them (xterm, tmux, rxvt).
    KeyCapability{"kri", keyShiftUp}, KeyCapability{"kind", keyShiftDown}, KeyCapability{"kLFT", keyShiftLeft},
    KeyCapability{"kRIT", keyShiftRight}, KeyCapability{"kHOM", keyShiftHome}, KeyCapability{"kEND", keyShiftEnd},
    KeyCapability{"kPRV", keyShiftPgUp}, KeyCapability{"kNXT", keyShiftPgDn},
    KeyCapability{"kUP", keyShiftUp}, KeyCapability{"kDN", keyShiftDown},
    // The marks around pasted text, where the terminal has them.
    KeyCapability{"PS", keyPasteStart}, KeyCapability{"PE", keyPasteEnd},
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
    {"\x1b[23~", keyF11},  {"\x1b[24~", keyF12},  {"\x1b[Z", keyShiftTab}, {"\x1b[E", keyKeypad5},
    {"\x1bOE", keyKeypad5}, {"\x1b[G", keyKeypad5}, {"\x1bOu", keyKeypad5},
    {"\x1b[200~", keyPasteStart}, {"\x1b[201~", keyPasteEnd},
};

// Length of the UTF-8 sequence a lead byte starts; 0 for a byte that cannot lead one.
size_t utf8Length(unsigned char b) {
  if (b < 0x80) return 1;
  if (b >= 0xC2 && b <= 0xDF) return 2;
  if (b >= 0xE0 && b <= 0xEF) return 3;
  if (b >= 0xF0 && b <= 0xF4) return 4;
  return 0;
}

// One character at the start of bytes: UTF-8 when unicode, else one byte. Its code point (or
// the byte), how many bytes it took, and whether it is whole: length 0 means its bytes are
// still on their way; broken UTF-8 gives a length with whole false (skip those bytes).
struct Character {
  char32_t c = 0;
  size_t length = 0;
  bool whole = false;
};

Character firstCharacter(std::string_view bytes, bool unicode, bool complete) {
  auto lead = static_cast<unsigned char>(bytes[0]);
  if (!unicode || lead < 0x80) return {lead, 1, true};
  size_t n = utf8Length(lead);
  if (n == 0) return {0, 1, false};
  // Broken by a byte that cannot go on: skip what was read of it, and keep that byte, which
  // is a key of its own.
  for (size_t i = 1; i < n && i < bytes.size(); ++i)
    if ((static_cast<unsigned char>(bytes[i]) & 0xC0) != 0x80) return {0, i, false};
  if (bytes.size() < n) return complete ? Character{0, bytes.size(), false} : Character{};
  char32_t c = lead & (0xFF >> (n + 1));
  for (size_t i = 1; i < n; ++i) c = c << 6 | (static_cast<unsigned char>(bytes[i]) & 0x3F);
  return {c, n, true};
}

// The keys a modifier can go with, and the PC codes each gives plain, with Shift, with Ctrl
// and with Alt (keyUnnamed where the PC has none). The grey keys with Shift have the program's
// own codes (keys.h).
struct ModifiedKey {
  Key plain, shift, ctrl, alt;
};
constexpr ModifiedKey mUp{keyUp, keyShiftUp, keyCtrlUp, extendedKey(152)};
constexpr ModifiedKey mDown{keyDown, keyShiftDown, keyCtrlDown, extendedKey(160)};
constexpr ModifiedKey mLeft{keyLeft, keyShiftLeft, keyCtrlLeft, extendedKey(155)};
constexpr ModifiedKey mRight{keyRight, keyShiftRight, keyCtrlRight, extendedKey(157)};
constexpr ModifiedKey mHome{keyHome, keyShiftHome, extendedKey(119), extendedKey(151)};
constexpr ModifiedKey mEnd{keyEnd, keyShiftEnd, extendedKey(117), extendedKey(159)};
constexpr ModifiedKey mPgUp{keyPgUp, keyShiftPgUp, extendedKey(132), extendedKey(153)};
constexpr ModifiedKey mPgDn{keyPgDn, keyShiftPgDn, extendedKey(118), extendedKey(161)};
constexpr ModifiedKey mIns{keyIns, keyIns, extendedKey(146), extendedKey(162)};
constexpr ModifiedKey mDel{keyDel, keyDel, extendedKey(147), extendedKey(163)};
constexpr ModifiedKey mCentre{keyKeypad5, keyKeypad5, extendedKey(143), keyUnnamed};
constexpr ModifiedKey mF11{keyF11, extendedKey(135), extendedKey(137), extendedKey(139)};
constexpr ModifiedKey mF12{keyF12, extendedKey(136), extendedKey(138), extendedKey(140)};
constexpr ModifiedKey functionKey(int n) {
  if (n == 11) return mF11;
  if (n == 12) return mF12;
  return {extendedKey(58 + n), extendedKey(83 + n), extendedKey(93 + n), extendedKey(103 + n)};
}
constexpr ModifiedKey noModifiedKey{keyUnnamed, keyUnnamed, keyUnnamed, keyUnnamed};

// xterm's modifier parameter: 1 + (1 Shift, 2 Alt, 4 Ctrl, 8 Meta). One modifier gives the PC's
// code for it; several, or Meta, give a key the PC has not.
Key withModifier(const ModifiedKey& k, int modifier) {
  switch (modifier) {
    case 0:
    case 1: return k.plain;
    case 2: return k.shift;
    case 3: return k.alt;
    case 5: return k.ctrl;
    default: return keyUnnamed;
  }
}

// The key of "ESC [ n ~" (and rxvt's "^" for Ctrl, "$" for Shift).
ModifiedKey tildeKey(int n) {
  switch (n) {
    case 1: case 7: return mHome;
    case 2: return mIns;
    case 3: return mDel;
    case 4: case 8: return mEnd;
    case 5: return mPgUp;
    case 6: return mPgDn;
    case 11: case 12: case 13: case 14: case 15: return functionKey(n - 10);
    case 17: case 18: case 19: case 20: case 21: return functionKey(n - 11);
    case 23: return mF11;
    case 24: return mF12;
    default: break;
  }
  // rxvt and the Linux console: F13-F20 are Shift+F3 to Shift+F10.
  constexpr int shifted[] = {25, 26, 28, 29, 31, 32, 33, 34};
  for (int i = 0; i < 8; ++i)
    if (shifted[i] == n) {
      Key k = functionKey(i + 3).shift;
      return {k, k, keyUnnamed, keyUnnamed};
    }
  return noModifiedKey;
}

// The key of a final byte that names it by a letter: cursor keys, F1-F4, the keypad's centre.
ModifiedKey letterKey(char final) {
  switch (final) {
    case 'A': return mUp;
    case 'B': return mDown;
    case 'C': return mRight;
    case 'D': return mLeft;
    case 'H': return mHome;
    case 'F': return mEnd;
    case 'E': case 'G': return mCentre;
    case 'P': return functionKey(1);
    case 'Q': return functionKey(2);
    case 'R': return functionKey(3);
    case 'S': return functionKey(4);
    default: return noModifiedKey;
  }
}

// A whole escape sequence (CSI or SS3) that no key string names: the key it stands for in the
// forms xterm, rxvt and the Linux console use, or keyUnnamed.
Key keyOfSequence(std::string_view s) {
  bool ss3 = s[1] == 'O';
  char final = s.back();
  std::string_view body = s.substr(2, s.size() - 3);
  int params[2] = {0, 0};
  int count = 0;
  for (char c : body) {
    if (c >= '0' && c <= '9') {
      if (count == 0) count = 1;
      if (params[count - 1] < 1000) params[count - 1] = params[count - 1] * 10 + (c - '0');
    } else if (c == ';' && count < 2) {
      if (count == 0) count = 1;
      ++count;
    } else {
      return keyUnnamed;  // a private or intermediate byte, or a third parameter
    }
  }
  if (ss3) {
    // SS3 with a modifier digit (older xterm): ESC O 2 P is Shift+F1.
    if (count <= 1) {
      if (final >= 'a' && final <= 'd' && count == 0) return withModifier(letterKey(static_cast<char>(final - 'a' + 'A')), 5);
      return withModifier(letterKey(final), params[0]);
    }
    return keyUnnamed;
  }
  if (final == '~' || final == '^' || final == '$') {
    if (count == 0) return keyUnnamed;
    int modifier = final == '^' ? 5 : final == '$' ? 2 : params[1];
    if (final != '~' && count > 1) return keyUnnamed;
    return withModifier(tildeKey(params[0]), modifier);
  }
  if (final == 'Z' && count == 0) return keyShiftTab;
  if (final >= 'a' && final <= 'd' && count == 0) return withModifier(letterKey(static_cast<char>(final - 'a' + 'A')), 2);
  // ESC [ X itself, ESC [ 1 ; m X (xterm), ESC [ m X (older xterm).
  if (count == 0) return withModifier(letterKey(final), 1);
  if (count == 1) return withModifier(letterKey(final), params[0]);
  if (params[0] == 1) return withModifier(letterKey(final), params[1]);
  return keyUnnamed;
}

// The length of an escape sequence in the ECMA-48 form (CSI, parameters and intermediates, a
// final byte, rxvt's "$" among them; SS3, a modifier digit or none, a final byte; the Linux console's ESC [ [ and a
// letter): 0 when the bytes end first; broken set when a byte that belongs to no sequence
// comes first (the sequence is then taken up to it).
struct SequenceLength {
  size_t length = 0;
  bool broken = false;
};

SequenceLength sequenceLength(std::string_view bytes) {
  if (bytes[1] == '[' && bytes.size() >= 3 && bytes[2] == '[') {
    if (bytes.size() < 4) return {};
    auto b = static_cast<unsigned char>(bytes[3]);
    return b >= 0x40 && b <= 0x7E ? SequenceLength{4, false} : SequenceLength{3, true};
  }
  for (size_t i = 2; i < bytes.size(); ++i) {
    auto b = static_cast<unsigned char>(bytes[i]);
    // rxvt ends its Shift forms with "$", a byte ECMA-48 makes an intermediate.
    if ((b >= 0x40 && b <= 0x7E) || (b == '$' && bytes[1] == '[')) return {i + 1, false};
    bool parameter = bytes[1] == '[' ? b >= 0x20 && b <= 0x3F : b >= '0' && b <= '9';
    if (!parameter) return {i, true};
  }
  return {};
}

// ESC and the character after it, typed together: Alt with that key (a chord).
DecodedKey chord(std::string_view bytes, bool unicode, bool complete) {
  Character next = firstCharacter(bytes.substr(1), unicode, complete);
  if (next.length == 0) return {};
  if (!next.whole) return {keyUnnamed, 1 + next.length};
  return {altKey(next.c), 1 + next.length};
}
}  // namespace

std::span<const KeyMapping> cursesKeyTable() { return keyTable; }

std::span<const KeyCapability> keyCapabilityTable() { return capabilityTable; }

std::vector<KeySequence> keySequences(std::span<const KeySequence> fromDescription) {
  std::vector<KeySequence> all;
  // Only escape sequences: single bytes (Backspace as ^H or DEL) are characters already.
  for (const KeySequence& s : fromDescription)
    if (s.bytes.size() >= 2 && s.bytes[0] == '\x1b') all.push_back(s);
  for (const CommonSequence& c : commonSequences) {
    bool known = false;
    for (const KeySequence& s : all) known = known || s.bytes == c.bytes;
    if (!known) all.push_back({c.bytes, c.key});
  }
  return all;
}

Key altKey(char32_t c) {
  // The PC's scan codes of the letter keys, A to Z.
  constexpr int letters[26] = {30, 48, 46, 32, 18, 33, 34, 35, 23, 36, 37, 38, 50,
                               49, 24, 25, 16, 19, 31, 20, 22, 47, 17, 45, 21, 44};
  if (c >= 'a' && c <= 'z') return extendedKey(letters[c - 'a']);
  if (c >= 'A' && c <= 'Z') return extendedKey(letters[c - 'A']);
  if (c >= '1' && c <= '9') return extendedKey(120 + static_cast<int>(c - '1'));
  switch (c) {
    case '0': return extendedKey(129);
    case '-': return extendedKey(130);
    case '=': return extendedKey(131);
    case '[': return extendedKey(26);
    case ']': return extendedKey(27);
    case ';': return extendedKey(39);
    case '\'': return extendedKey(40);
    case '`': return extendedKey(41);
    case '\\': return extendedKey(43);
    case ',': return extendedKey(51);
    case '.': return extendedKey(52);
    case '/': return extendedKey(53);
    case 8:
    case 127: return extendedKey(14);   // Alt+Backspace
    case '\r': return extendedKey(28);  // Alt+Enter
    case '\t': return extendedKey(165); // Alt+Tab
    default: return keyUnnamed;
  }
}

DecodedKey decodeKey(std::string_view bytes, std::span<const KeySequence> sequences, bool unicode, bool complete) {
  if (bytes.empty()) return {};
  if (bytes[0] != '\x1b') {
    Character c = firstCharacter(bytes, unicode, complete);
    if (c.length == 0) return {};
    return {c.whole ? keyFromCharacter(c.c) : noKey, c.length};
  }
  // The longest key string of the terminal that the bytes begin with.
  const KeySequence* match = nullptr;
  bool mayGoOn = false;
  for (const KeySequence& s : sequences) {
    if (bytes.size() >= s.bytes.size()) {
      if (bytes.substr(0, s.bytes.size()) == s.bytes && (!match || s.bytes.size() > match->bytes.size())) match = &s;
    } else if (std::string_view(s.bytes).substr(0, bytes.size()) == bytes) {
      mayGoOn = true;
    }
  }
  if (mayGoOn && !complete) return {};
  if (match) return {match->key, match->bytes.size()};
  if (bytes.size() == 1) return complete ? DecodedKey{keyEsc, 1} : DecodedKey{};
  // Esc, Esc: the first is a key of its own (the second may start a sequence).
  if (bytes[1] == '\x1b') return {keyEsc, 1};
  if (bytes[1] == '[' || bytes[1] == 'O') {
    SequenceLength n = sequenceLength(bytes);
    if (n.broken) return {noKey, n.length};  // not a key after all: dropped
    if (n.length > 0) return {keyOfSequence(bytes.substr(0, n.length)), n.length};
    if (!complete) return {};
    // The escape delay ended first: Alt+[ or Alt+O on its own, or a sequence cut short.
    if (bytes.size() == 2) return {altKey(static_cast<unsigned char>(bytes[1])), 2};
    return {keyUnnamed, bytes.size()};
  }
  return chord(bytes, unicode, complete);
}

Key keyFromCurses(int code) {
  for (const KeyMapping& m : keyTable)
    if (m.cursesCode == code) return m.key;
  return noKey;
}

Key keyFromCharacter(char32_t c) {
  switch (c) {
    case 0:
      return keyCtrlAt;
    case 127:
      return keyBackspace;
    default:
      break;
  }
  // Control characters are the PC's: 8 Backspace, 9 Tab, 13 Enter, 27 Esc, and the others the
  // Ctrl keys give (10 is Ctrl+Enter and Ctrl+J, not Enter: terminals send 13 for Enter and
  // for the line ends of a paste).
  if (c < 127) return static_cast<Key>(c);
  int byte = cp437FromUnicode(c);
  return byte < 0 ? keyUnnamed : byte;  // a character the PC cannot type: a key it refuses
}
