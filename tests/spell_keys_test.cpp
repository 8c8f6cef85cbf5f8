// The spelling walk's keys as every kind of terminal sends them: F12 by each description's
// key string (and by the common form where a description names none), Ctrl+T as its byte.
#include <curses.h>
#include <gtest/gtest.h>
#include <term.h>
#include <unistd.h>

#include <string>

#include "platform/terminal/keymap.h"
#include "support/terminal_kinds.h"

TEST(SpellKeys, F12AndCtrlTDecodeOnEveryKindOfTerminal) {
  for (const char* term : terminalKinds) {
    SCOPED_TRACE(term);
    TERMINAL* previous = cur_term;
    int error = 0;
    ASSERT_EQ(setupterm(term, STDOUT_FILENO, &error), OK);
    const char* kf12 = tigetstr(const_cast<char*>("kf12"));
    ASSERT_TRUE(kf12 != nullptr && kf12 != reinterpret_cast<const char*>(-1));
    const std::string f12 = kf12;
    del_curterm(set_curterm(previous));

    std::vector<KeySequence> described = keySequences(std::vector<KeySequence>{{f12, keyF12}});
    for (bool unicode : {true, false}) {
      DecodedKey d = decodeKey(f12, described, unicode, false);
      EXPECT_EQ(d.key, keyF12);
      EXPECT_EQ(d.length, f12.size());
      // Without the description's strings the common forms still know it.
      EXPECT_EQ(decodeKey(f12, keySequences({}), unicode, false).key, keyF12);
      EXPECT_EQ(decodeKey("\x14", described, unicode, false).key, keyCtrlT);
    }
  }
}
