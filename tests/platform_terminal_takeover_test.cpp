// What the program sends to take a terminal over and to give it back, for terminals with and
// without an alternate screen, keypad modes and a way to hide the cursor: the keys' strings
// need the keypad mode, and a terminal left in the alternate screen or keypad mode, or with
// its cursor hidden, is broken for the shell after the program.
#include <gtest/gtest.h>

#include <string>

#include "platform/terminal/curses_io.h"

namespace {
struct TakeOver {
  const char* term;
  const char* takeOver;
  const char* giveBack;
};

TEST(TerminalTakeOver, EachKindOfTerminalIsTakenOverAndGivenBackWhole) {
  const TakeOver kinds[] = {
      {"xterm-256color", "\x1b[?1049h\x1b[22;0;0t\x1b[1;25r\x1b(B\x1b[m\x1b[4l\x1b[?7h\x1b[?1h\x1b=\x1b[?25l",
       "\x1b[25;1H\x1b[?12l\x1b[?25h\x1b[?1049l\x1b[23;0;0t\r\x1b[?1l\x1b>"},
      {"screen", "\x1b(B\x1b)0\x1b[?1049h\x1b[1;25r\x1b[m\x0f\x1b[4l\x1b[?1h\x1b=\x1b[?25l",
       "\x1b[25;1H\x1b[34h\x1b[?25h\x1b[?1049l\r\x1b[?1l\x1b>"},
      // No alternate screen and no keypad modes.
      {"linux", "\x1b)0\x1b[1;25r\x1b[m\x0f\x1b[4l\x1b[?7h\x1b[?25l\x1b[?1c", "\x1b[25;1H\x1b[?25h\x1b[?0c\r"},
      // No way to hide the cursor: the screen is cleared instead.
      {"vt100", "\x1b(B\x1b)0\x1b[1;25r\x1b[m\x0f\x1b[?7h\x1b[?1h\x1b=\x1b[H\x1b[J", "\x1b[25;1H\r\x1b[?1l\x1b>"},
  };
  for (const TakeOver& kind : kinds) {
    std::string takeOver, giveBack;
    ASSERT_TRUE(terminalTakeOverOf(kind.term, 25, takeOver, giveBack)) << kind.term << " is not described here";
    EXPECT_EQ(takeOver, kind.takeOver) << kind.term;
    EXPECT_EQ(giveBack, kind.giveBack) << kind.term;
  }
}
}  // namespace
