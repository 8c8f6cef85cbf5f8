// Shift+F9, Ctrl+Home and Ctrl+End as the description of each kind of terminal people use
// names them, decoded as the presenter decodes them (the description's own key strings
// first, then the common forms): each is its PC key whichever form the terminal sends.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/terminal/curses_io.h"
#include "platform/terminal/keymap.h"
#include "support/terminal_kinds.h"

namespace {
Key decodedWhole(const std::string& bytes, const std::vector<KeySequence>& sequences) {
  DecodedKey d = decodeKey(bytes, sequences, true, true);
  EXPECT_EQ(d.length, bytes.size()) << testing::PrintToString(bytes);
  return d.key;
}

// Where a description names Shift+F9 (xterm's kind counts it as F21, rxvt and the Linux
// console as F19; screen has no name for it and passes on what the terminal around it sends).
const char* shiftF9Name(const std::string& term) {
  if (term.rfind("xterm", 0) == 0 || term.rfind("tmux", 0) == 0) return "kf21";
  if (term == "linux" || term == "vt220" || term.rfind("rxvt", 0) == 0) return "kf19";
  return nullptr;
}
}  // namespace

TEST(FindKeys, EachTerminalsFormsAreTheirPcKeys) {
  for (const char* term : terminalKinds) {
    SCOPED_TRACE(term);
    const std::vector<KeySequence> sequences = keySequences(keyStringsOf(term));
    ASSERT_FALSE(keyStringOf(term, "kf1").empty()) << "no description for " << term;
    if (const char* name = shiftF9Name(term)) {
      const std::string s = keyStringOf(term, name);
      ASSERT_FALSE(s.empty()) << name;
      EXPECT_EQ(decodedWhole(s, sequences), keyShiftF9) << name;
    }
    for (auto [name, key] : {std::pair{"kHOM5", keyCtrlHome}, std::pair{"kEND5", keyCtrlEnd}}) {
      const std::string s = keyStringOf(term, name);
      if (!s.empty()) {
        EXPECT_EQ(decodedWhole(s, sequences), key) << name;
      }
    }
    // The forms of the terminals around a screen or tmux, and tmux's own, whatever TERM says.
    for (auto [bytes, key] : {std::pair{"\x1b[20;2~", keyShiftF9}, std::pair{"\x1b[33~", keyShiftF9},
                              std::pair{"\x1b[1;5H", keyCtrlHome}, std::pair{"\x1b[1;5F", keyCtrlEnd},
                              std::pair{"\x1b[7^", keyCtrlHome}, std::pair{"\x1b[8^", keyCtrlEnd},
                              std::pair{"\x1b[1;5~", keyCtrlHome}, std::pair{"\x1b[4;5~", keyCtrlEnd}}) {
      EXPECT_EQ(decodedWhole(bytes, sequences), key) << testing::PrintToString(std::string(bytes));
    }
    // F9 itself stays F9.
    EXPECT_EQ(decodedWhole(keyStringOf(term, "kf9"), sequences), keyF9);
  }
}
