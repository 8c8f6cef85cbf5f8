// Keys typed while a message pauses the program are read as they arrive, each with its own
// time: Esc and then q typed during the title-in-use pause are Esc and q, not one Alt+q.
#include <chrono>
#include <thread>

#include "support/e2e.h"
#include "support/library_builder.h"

namespace {

class PauseKeysEndToEnd : public LibraryTest {};

TEST_F(PauseKeysEndToEnd, EscThenQDuringTheTitleInUsePauseAreTwoKeys) {
  SKIP_WITHOUT_E2E();
  useLibrary(personalLibrary);
  writeNumberedLibrary(1);
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"3", "Enter"});
  ASSERT_TRUE(run.waitForText("Type the name of your document and press Enter."));
  run.text("letter 1");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("TITLE ALREADY IN USE"));
  run.keys({"Escape"});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  run.keys({"q"});
  // Esc left the title entry for the main menu, where q is only refused.
  ASSERT_TRUE(run.waitForTextGone("Type the name of your document and press Enter.", 3000));
  EXPECT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForExit(5000).has_value());
}

}  // namespace
