// The real program in tmux, told each kind of terminal people use (TERM): Ctrl+F, F9 and
// Shift+F9, Ctrl+R, Ctrl+Home, Ctrl+End, Ctrl+G and Ctrl+W reach the editor as the commands
// they are (tmux sends them in the forms the terminals around it use).
#include <string>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/terminal_kinds.h"

namespace {
class FindKeysEndToEnd : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(FindKeysEndToEnd, FindReplaceGoToAndCounts) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir, {std::string("TERM=") + GetParam()});
  ASSERT_TRUE(openNewLetter(run, "find"));
  run.text("fee fie fee");
  run.keys({"Enter"});
  run.text("foe");
  ASSERT_TRUE(run.waitForText("L= 2 C= 4"));
  run.keys({"C-Home"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 ")) << run.row(1);
  run.keys({"C-f"});
  ASSERT_TRUE(run.waitForText("MATCH CASE: OFF")) << run.row(22);
  run.text("fee");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("MATCH 1 OF 2")) << run.row(25);
  EXPECT_TRUE(run.waitForText("F1 -TAB")) << "the legend is back";
  run.keys({"F9"});
  ASSERT_TRUE(run.waitForText("MATCH 2 OF 2")) << run.row(25);
  EXPECT_TRUE(run.waitForText("L= 1 C= 9")) << run.row(1);
  run.keys({"S-F9"});
  ASSERT_TRUE(run.waitForText("MATCH 1 OF 2")) << run.row(25);
  EXPECT_TRUE(run.waitForText("L= 1 C= 1 ")) << run.row(1);
  run.keys({"C-End"});
  ASSERT_TRUE(run.waitForText("L= 2 C= 4")) << run.row(1);
  run.keys({"C-g"});
  ASSERT_TRUE(run.waitForText("GO TO LINE:"));
  run.text("1");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 ")) << run.row(1);
  run.keys({"C-r"});
  ASSERT_TRUE(run.waitForText("REPLACE WITH:"));
  run.text("fie");
  run.keys({"Enter"});
  run.text("FUM");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("= Replace it")) << run.row(22);
  run.text("a");
  ASSERT_TRUE(run.waitForText("1 REPLACED")) << run.row(25);
  EXPECT_TRUE(run.waitForText("fee FUM fee")) << run.row(3);
  run.keys({"C-w"});
  ASSERT_TRUE(run.waitForText("2 LINES  4 WORDS  14 CHARACTERS  1 PAGE  ON PAGE 1")) << run.row(25);
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("Any changes that have been made will not be saved!"));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForTextGone("fee FUM fee"));
}

// tmux pastes two lines into the find prompt, marked as a paste: they stand in the field as one
// text, and only the Enter typed after them finds it.
TEST_F(FindKeysEndToEnd, APasteIntoTheFindPromptWaitsForEnter) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir, {"TERM=xterm-256color"});
  ASSERT_TRUE(openNewLetter(run, "paste"));
  run.text("one two three");
  run.keys({"Home"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 "));
  run.keys({"C-f"});
  ASSERT_TRUE(run.waitForText("MATCH CASE: OFF"));
  tmuxCommand(run.socket, {"set-buffer", "-b", "p", "two\nthree\n"});
  tmuxCommand(run.socket, {"paste-buffer", "-p", "-b", "p", "-t", "0"});
  ASSERT_TRUE(run.waitForText("two three")) << run.row(20);
  EXPECT_TRUE(run.waitForText("MATCH CASE: OFF")) << "still asking";
  EXPECT_NE(run.row(3).find("one two three "), std::string::npos) << run.row(3);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("MATCH 1 OF 1")) << run.row(25);
  EXPECT_TRUE(run.waitForText("L= 1 C= 5")) << run.row(1);
}

INSTANTIATE_TEST_SUITE_P(Terminals, FindKeysEndToEnd, testing::ValuesIn(terminalKinds),
                         terminalKindTestName);
}  // namespace
