// The terminal's keys as PC keys.
#include <curses.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/keymap.h"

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
      {8, 8},      {127, 8},   {'\r', 13},  {'\n', 13},    {9, 9},          {27, 27},
      {' ', 32},   {'a', 'a'}, {'~', '~'},  {3, noKey},    {0, noKey},      {26, noKey},
      {U'é', 130}, {U'Ç', 128}, {U'½', 171}, {U'─', 196}, {U'\u00A0', 255}, {U'€', noKey},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.c));
    EXPECT_EQ(keyFromCharacter(c.c), c.key);
  }
}

TEST(KeyMap, TerminalBytesDecodeIntoKeys) {
  // The description's strings come first; the common forms are known besides.
  std::vector<KeySequence> sequences = keySequences(std::vector<KeySequence>{{"\x1bOC", keyRight}, {"\x7f", keyBackspace}});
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
      {"\x1b[1;5C", true, false, noKey, 6},       // a modified key the program has not: taken whole
      {"\x1b", true, false, noKey, 0},            // Esc or a key's start: wait
      {"\x1b", true, true, keyEsc, 1},            // nothing followed within the delay
      {"\x1b[1", true, false, noKey, 0},
      {"\x1b[1", true, true, keyEsc, 1},
      {"\x1bx", true, false, keyEsc, 1},          // Esc, then x on its own
      {"\x7f", true, false, keyBackspace, 1},
      {"\r", true, false, keyEnter, 1},
      {"\xC3\xA9", true, false, 130, 2},          // é in UTF-8
      {"\xC3", true, false, noKey, 0},            // the rest of the character is on its way
      {"\xE9", false, false, 130, 1},             // é as one byte without Unicode
      {"\xFF", true, false, noKey, 1},            // not UTF-8 at all
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.bytes)) + (c.complete ? " complete" : ""));
    DecodedKey d = decodeKey(c.bytes, sequences, c.unicode, c.complete);
    EXPECT_EQ(d.key, c.key);
    EXPECT_EQ(d.length, c.length);
  }
}
