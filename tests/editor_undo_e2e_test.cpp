// The real program in tmux, told each kind of terminal people use (TERM): Ctrl+Z and Ctrl+Y
// reach the editor as undo and redo (the terminal neither suspends the program nor keeps the
// keys), and Home, End and Tab arrive as the keys they are.
#include <string>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/terminal_kinds.h"

namespace {
class EditorKeysEndToEnd : public LibraryTest, public testing::WithParamInterface<const char*> {};

TEST_P(EditorKeysEndToEnd, UndoRedoHomeEndAndTab) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir, {std::string("TERM=") + GetParam()});
  ASSERT_TRUE(openNewLetter(run, "undo"));
  // Words typed one after the other are a step each.
  run.text("alpha ");
  ASSERT_TRUE(run.waitForText("L= 1 C= 7"));
  run.text("beta");
  ASSERT_TRUE(run.waitForText("alpha beta"));
  run.keys({"C-z"});
  ASSERT_TRUE(run.waitForTextGone("beta")) << run.row(3);
  EXPECT_TRUE(run.waitForText("alpha ")) << run.row(3);
  EXPECT_TRUE(run.waitForText("L= 1 C= 7")) << run.row(1);
  run.keys({"C-y"});
  ASSERT_TRUE(run.waitForText("alpha beta")) << run.row(3);
  EXPECT_TRUE(run.waitForText("L= 1 C= 11")) << run.row(1);
  run.keys({"Home"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1 ")) << run.row(1);
  run.text("A");
  ASSERT_TRUE(run.waitForText("Alpha beta"));
  run.keys({"End", "Tab"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 15")) << run.row(1);
  run.keys({"C-z"});
  ASSERT_TRUE(run.waitForText("alpha beta")) << run.row(3);
  EXPECT_TRUE(run.waitForText("L= 1 C= 1 ")) << run.row(1);
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("Any changes that have been made will not be saved!"));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForTextGone("alpha beta"));
}

INSTANTIATE_TEST_SUITE_P(Terminals, EditorKeysEndToEnd, testing::ValuesIn(terminalKinds),
                         terminalKindTestName);
}  // namespace
