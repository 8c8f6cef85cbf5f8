// The terminal's keys as PC keys.
#include <curses.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/terminal/curses_io.h"
#include "platform/terminal/keymap.h"
#include "support/terminal_kinds.h"
// After the program's headers: it names every capability as a macro.
#include <term.h>

TEST(KeyMap, TerminalKeyCodesGiveTheirPcKeys) {
  struct Case {
    int code;
    Key key;
  };
  const Case cases[] = {
      {KEY_F(1), extendedKey(59)}, {KEY_F(2), extendedKey(60)}, {KEY_F(4), extendedKey(62)},
      {KEY_F(10), extendedKey(68)}, {KEY_HOME, extendedKey(71)}, {KEY_UP, extendedKey(72)},
      {KEY_PPAGE, extendedKey(73)}, {KEY_LEFT, extendedKey(75)}, {KEY_RIGHT, extendedKey(77)},
      {KEY_END, extendedKey(79)},  {KEY_DOWN, extendedKey(80)}, {KEY_NPAGE, extendedKey(81)},
      {KEY_IC, extendedKey(82)},   {KEY_DC, extendedKey(83)},   {KEY_BACKSPACE, 8},
      {KEY_ENTER, 13},             {KEY_F(11), noKey},          {KEY_MOUSE, noKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_EQ(keyFromCurses(c.code), c.key);
  }
  // Every entry of the table is one of the keys the program uses, and no code is there twice.
  for (size_t i = 0; i < cursesKeyTable().size(); ++i) {
    const KeyMapping& m = cursesKeyTable()[i];
    EXPECT_TRUE(m.key == 8 || m.key == 13 || isExtended(m.key)) << m.cursesCode;
    for (size_t j = i + 1; j < cursesKeyTable().size(); ++j) EXPECT_NE(m.cursesCode, cursesKeyTable()[j].cursesCode);
  }
}

TEST(KeyMap, TypedCharactersGiveTheirPcKeys) {
  struct Case {
    char32_t c;
    Key key;
  };
  const Case cases[] = {
      {8, 8},      {127, 8},    {'\r', 13},  {9, 9},          {27, 27},   {' ', 32},
      {'a', 'a'},  {'~', '~'},  {U'é', 130}, {U'Ç', 128},     {U'½', 171}, {U'─', 196},
      {U'\u00A0', 255},
      {'\n', 10},            // Ctrl+Enter or Ctrl+J, as on the PC: Enter is 13
      {0, keyCtrlAt},        // Ctrl+@ is the PC's extended key 3
      {U'€', keyUnnamed},    // a key was pressed that the PC cannot type: refused, not lost
      {U'\u0085', keyUnnamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(keyFromCharacter(c.c), c.key);
  }
  // Every other control character reaches the screens as the PC's code of its Ctrl key.
  for (char32_t c = 1; c < 32; ++c) EXPECT_EQ(keyFromCharacter(c), static_cast<Key>(c)) << static_cast<int>(c);
}

namespace {
// The sequences of a description like xterm's, with the common forms besides.
std::vector<KeySequence> xtermLike() {
  return keySequences(std::vector<KeySequence>{{"\x1bOC", keyRight}, {"\x7f", keyBackspace}, {"\x1bOu", keyKeypad5}});
}

// Every key in bytes, decoded as the presenter does: whole keys first; once the escape delay is
// over (complete), what is left as well.
std::vector<Key> keysOf(std::string_view bytes, bool complete, bool unicode = true) {
  std::vector<KeySequence> sequences = xtermLike();
  std::vector<Key> keys;
  while (!bytes.empty()) {
    DecodedKey d = decodeKey(bytes, sequences, unicode, complete);
    if (d.length == 0) break;
    if (d.key != noKey) keys.push_back(d.key);
    bytes.remove_prefix(d.length);
  }
  return keys;
}
}  // namespace

TEST(KeyMap, TerminalBytesDecodeIntoKeys) {
  // The description's strings come first; the common forms are known besides.
  std::vector<KeySequence> sequences = xtermLike();
  struct Case {
    const char* bytes;
    bool unicode, complete;
    Key key;
    size_t length;  // 0: wait for more
  };
  const Case cases[] = {
      {"a", true, false, 'a', 1},
      {"\x1bOCx", true, false, keyRight, 3},      // application mode cursor key
      {"\x1b[C", true, false, keyRight, 3},       // normal mode, from the common table
      {"\x1b[21~", true, false, keyF10, 5},
      {"\x1b[[A", true, false, keyF1, 4},         // the Linux console's F1
      {"\x1b", true, false, noKey, 0},            // Esc or a key's start: wait
      {"\x1b", true, true, keyEsc, 1},            // nothing followed within the delay: Esc
      {"\x1b[1", true, false, noKey, 0},
      {"\x1b[1", true, true, keyUnnamed, 3},      // a sequence cut short: one key, refused
      {"\x1b[", true, true, extendedKey(26), 2},  // Alt+[ on its own
      {"\x1bO", true, true, extendedKey(24), 2},  // Alt+O on its own
      {"\x1b\x1b", true, false, keyEsc, 1},       // Esc, then Esc or the start of a key
      {"\x1b\x1b[A", true, false, keyEsc, 1},
      {"\x7f", true, false, keyBackspace, 1},
      {"\r", true, false, keyEnter, 1},
      {"\n", true, false, 10, 1},
      {"\xC3\xA9", true, false, 130, 2},          // é in UTF-8
      {"\xC3", true, false, noKey, 0},            // the rest of the character is on its way
      {"\xE9", false, false, 130, 1},             // é as one byte without Unicode
      {"\xFF", true, false, noKey, 1},            // not UTF-8 at all: no key
      {"\xF3\x1a", true, true, noKey, 1},         // a character cut short by Ctrl+Z: the key stays
      {"\xE2\r", true, false, noKey, 1},          // ... or by Enter, without waiting
      {"\x1a", true, false, keyCtrlZ, 1},          // Ctrl+Z and Ctrl+Y, the editor's undo and redo
      {"\x19", false, false, keyCtrlY, 1},
      {"\x1b[1\x1b[A", true, false, noKey, 3},    // a sequence broken off: dropped
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.complete ? " complete" : ""));
    DecodedKey d = decodeKey(c.bytes, sequences, c.unicode, c.complete);
    EXPECT_EQ(d.key, c.key);
    EXPECT_EQ(d.length, c.length);
  }
}

// Alt with a key arrives as ESC and the key within a few milliseconds: one chord, an extended
// key as the PC gives it, which the screens refuse like any extended key they do not take.
TEST(KeyMap, EscAndACharacterReadTogetherAreOneAltChord) {
  struct Case {
    const char* bytes;
    Key key;
  };
  const Case cases[] = {
      {"\x1bx", extendedKey(45)}, {"\x1bX", extendedKey(45)}, {"\x1bq", extendedKey(16)},
      {"\x1b" "a", extendedKey(30)}, {"\x1bz", extendedKey(44)}, {"\x1bm", extendedKey(50)},
      {"\x1b" "1", extendedKey(120)}, {"\x1b" "0", extendedKey(129)}, {"\x1b-", extendedKey(130)},
      {"\x1b=", extendedKey(131)}, {"\x1b\x7f", extendedKey(14)}, {"\x1b\r", extendedKey(28)},
      {"\x1b\t", extendedKey(165)}, {"\x1b ", keyUnnamed}, {"\x1b\x01", keyUnnamed},
      {"\x1b\xC3\xA9", keyUnnamed},  // Alt+é
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    for (bool complete : {false, true}) EXPECT_EQ(keysOf(c.bytes, complete), std::vector<Key>{c.key});
  }
  // Every letter, in either case, is a key of its own and none is Esc or a key the screens use.
  std::vector<Key> seen;
  for (char c = 'a'; c <= 'z'; ++c) {
    Key k = altKey(c);
    EXPECT_TRUE(isExtended(k)) << c;
    EXPECT_EQ(altKey(static_cast<char32_t>(c - 'a' + 'A')), k) << c;
    EXPECT_EQ(functionKeyNumber(k), 0) << c;
    for (Key other : seen) EXPECT_NE(other, k) << c;
    seen.push_back(k);
  }
  // The chord waits for the rest of a character that is still on its way.
  EXPECT_EQ(decodeKey("\x1b\xC3", xtermLike(), true, false).length, 0u);
}

// A lone Esc acts once the escape delay is over; what is typed after it is a key of its own.
TEST(KeyMap, EscThenALetterAfterTheDelayAreTwoKeys) {
  EXPECT_EQ(keysOf("\x1b", false), std::vector<Key>{});             // within the delay: wait
  EXPECT_EQ(keysOf("\x1b", true), std::vector<Key>{keyEsc});        // the delay is over
  EXPECT_EQ(keysOf("x", false), std::vector<Key>{'x'});             // the letter, later
  EXPECT_EQ(keysOf("\x1b\x1b", true), (std::vector<Key>{keyEsc, keyEsc}));
}

// Keys the program has no use for still reach the screens, as the PC's codes of those keys,
// so that a screen refuses them as it refuses any key it does not take.
TEST(KeyMap, WellFormedSequencesOfOtherKeysAreKeysTheScreensRefuse) {
  struct Case {
    const char* bytes;
    Key key;
  };
  const Case cases[] = {
      {"\x1b[23~", keyF11},            {"\x1b[24~", keyF12},
      {"\x1b[23;2~", extendedKey(135)}, {"\x1b[24;5~", extendedKey(138)},  // Shift+F11, Ctrl+F12
      {"\x1b[Z", keyShiftTab},
      {"\x1b[1;2P", extendedKey(84)},  {"\x1bO2P", extendedKey(84)},      // Shift+F1
      {"\x1b[1;5P", extendedKey(94)},  {"\x1b[1;3S", extendedKey(107)},   // Ctrl+F1, Alt+F4
      {"\x1b[15;2~", extendedKey(88)}, {"\x1b[21;5~", extendedKey(103)},  // Shift+F5, Ctrl+F10
      {"\x1b[25~", extendedKey(86)},   {"\x1b[34~", extendedKey(93)},     // rxvt: Shift+F3, Shift+F10
      {"\x1b[11^", extendedKey(94)},                                      // rxvt: Ctrl+F1
      {"\x1b[1;5D", keyCtrlLeft},      {"\x1b[1;5C", keyCtrlRight},
      {"\x1b[1;5A", keyCtrlUp},        {"\x1b[1;5B", keyCtrlDown},
      {"\x1b[5D", keyCtrlLeft},        {"\x1bOd", keyCtrlLeft},           // older xterm; rxvt
      {"\x1b[1;3A", extendedKey(152)}, {"\x1b[1;5H", extendedKey(119)},   // Alt+Up, Ctrl+Home
      {"\x1b[5;5~", extendedKey(132)}, {"\x1b[3;5~", extendedKey(147)},   // Ctrl+PgUp, Ctrl+Del
      {"\x1b[2^", extendedKey(146)},                                      // rxvt: Ctrl+Ins
      {"\x1b[3$", keyDel},            {"\x1b[2;2~", keyIns},            // Shift+Del and Shift+Ins are Del, Ins
      {"\x1bOu", keyKeypad5},          {"\x1b[E", keyKeypad5},            // keypad 5
      {"\x1bOE", keyKeypad5},          {"\x1b[G", keyKeypad5},
      {"\x1b[1;6D", keyUnnamed},       {"\x1b[1;9A", keyUnnamed},         // Ctrl+Shift, Meta: the PC has none
      {"\x1b[99~", keyUnnamed},        {"\x1b[?1;2c", keyUnnamed},        // well formed, no key known
      {"\x1b[[F", keyUnnamed},         {"\x1bOx", keyUnnamed},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(keysOf(c.bytes, false), std::vector<Key>{c.key});
    EXPECT_TRUE(isExtended(c.key));
    EXPECT_EQ(functionKeyNumber(c.key), 0) << "never one of the ten keys the traps and screens use";
  }
}

// The grey keys with Shift in each terminal's form, to the codes the editor selects with.
TEST(KeyMap, ShiftWithTheGreyKeysGivesTheShiftKeys) {
  struct Case {
    const char* bytes;
    Key key;
  };
  const Case cases[] = {
      // xterm, tmux and their kin (also through tmux whatever TERM the pane has).
      {"\x1b[1;2A", keyShiftUp},   {"\x1b[1;2B", keyShiftDown}, {"\x1b[1;2D", keyShiftLeft},
      {"\x1b[1;2C", keyShiftRight}, {"\x1b[1;2H", keyShiftHome}, {"\x1b[1;2F", keyShiftEnd},
      {"\x1b[5;2~", keyShiftPgUp}, {"\x1b[6;2~", keyShiftPgDn}, {"\x1b[2A", keyShiftUp},
      // rxvt.
      {"\x1b[a", keyShiftUp},      {"\x1b[b", keyShiftDown},    {"\x1b[d", keyShiftLeft},
      {"\x1b[c", keyShiftRight},   {"\x1b[7$", keyShiftHome},   {"\x1b[8$", keyShiftEnd},
      {"\x1b[5$", keyShiftPgUp},   {"\x1b[6$", keyShiftPgDn},
      // The marks of a paste.
      {"\x1b[200~", keyPasteStart}, {"\x1b[201~", keyPasteEnd},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)));
    EXPECT_EQ(keysOf(c.bytes, false), std::vector<Key>{c.key});
  }
}

// What each terminal kind's own description names of them: every Shift key it names decodes as
// that key. The Linux console, the VT220 and screen name none (and the first two send none:
// Shift+PgUp and Shift+PgDn scroll the Linux console itself); there Ctrl+B selects instead.
TEST(KeyMap, EachDescriptionsShiftKeysDecodeAsTheShiftKeys) {
  const std::vector<Key> shiftKeys = {keyShiftUp,   keyShiftDown, keyShiftLeft, keyShiftRight,
                                      keyShiftHome, keyShiftEnd,  keyShiftPgUp, keyShiftPgDn};
  for (const char* term : terminalKinds) {
    SCOPED_TRACE(term);
    TERMINAL* previous = cur_term;
    int error = 0;
    ASSERT_EQ(setupterm(term, 1, &error), OK);
    const std::vector<KeySequence> strings = cursesKeyStrings();
    del_curterm(set_curterm(previous));
    const std::vector<KeySequence> all = keySequences(strings);
    std::vector<Key> named;
    for (const KeySequence& s : strings) {
      if (std::find(shiftKeys.begin(), shiftKeys.end(), s.key) == shiftKeys.end()) continue;
      if (std::find(named.begin(), named.end(), s.key) == named.end()) named.push_back(s.key);
      EXPECT_EQ(decodeKey(s.bytes, all, true, false).key, s.key) << testing::PrintToString(s.bytes);
    }
    const std::string t = term;
    const bool namesThem = t.starts_with("xterm") || t.starts_with("tmux") || t.starts_with("rxvt");
    EXPECT_EQ(named.size(), namesThem ? shiftKeys.size() : 0u);
  }
}

// Every control byte is a key: the four editing keys as such, NUL as Ctrl+@, and the others as
// the PC's codes of Ctrl with a letter, which the screens refuse like any key they do not take.
TEST(KeyMap, EveryControlByteIsAKey) {
  for (int b = 0; b < 32; ++b) {
    if (b == 27) continue;  // Esc, above
    std::string bytes(1, static_cast<char>(b));
    Key expected = b == 0 ? keyCtrlAt : b;
    for (bool unicode : {true, false}) EXPECT_EQ(keysOf(bytes, false, unicode), std::vector<Key>{expected}) << b;
  }
  EXPECT_EQ(keysOf("\x7f", false), std::vector<Key>{keyBackspace});
}

// A paste comes in one piece; the ESC bytes in it are taken as a terminal would send them and
// nothing around them is lost.
TEST(KeyMap, APasteHoldingEscBytesKeepsEveryKey) {
  std::string paste = "ab\x1b[Acd\x1bxe\x1b\x1b" "f\r\x1b[1;5Cg\x1b[23~h\x1b";
  std::vector<Key> within = {'a', 'b', keyUp, 'c', 'd', extendedKey(45), 'e', keyEsc, extendedKey(33),
                             13, keyCtrlRight, 'g', keyF11, 'h'};
  EXPECT_EQ(keysOf(paste, false), within);  // the last ESC waits for the delay
  std::vector<Key> after = within;
  after.push_back(keyEsc);
  EXPECT_EQ(keysOf(paste, true), after);
}
