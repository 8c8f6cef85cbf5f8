// The terminal's keys as PC keys.
#include <curses.h>
#include <gtest/gtest.h>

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
