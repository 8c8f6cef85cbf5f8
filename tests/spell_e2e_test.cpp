// The spelling walk in the real program, in tmux told it runs in each kind of terminal: F12 and
// Ctrl+T as the terminal sends them start it, and the helper the program started ends with it.
#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/terminal_kinds.h"

namespace {

class SpellEndToEnd : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(SpellEndToEnd, F12AndCtrlTWalkTheLetter) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir, {std::string("TERM=") + GetParam(), "LETTERS_DICTIONARY=en_US"});
  ASSERT_TRUE(openNewLetter(run, "SPELLING"));
  run.text("Thank you for teh letter.");
  ASSERT_TRUE(run.waitForText(" C= 26"));
  run.keys({"F12"});
  ASSERT_TRUE(run.waitForText("WORD 1 NOT IN en_US: teh")) << run.row(20);
  run.keys({"1"});
  ASSERT_TRUE(run.waitForText("SPELLING DONE: 1 WORD CHANGED, 0 SKIPPED")) << run.row(25);
  EXPECT_NE(run.row(3).find("Thank you for the letter."), std::string::npos) << run.row(3);
  run.keys({"C-t"});
  EXPECT_TRUE(run.waitForText("SPELLING (en_US): NO UNKNOWN WORDS")) << run.row(25);
}

INSTANTIATE_TEST_SUITE_P(Kinds, SpellEndToEnd, testing::ValuesIn(terminalKinds),
                         terminalKindTestName);

}  // namespace
