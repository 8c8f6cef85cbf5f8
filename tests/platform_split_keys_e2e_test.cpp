// Keys whose bytes reach the program over several reads, as a slow or busy line delivers them
// (held arrow keys over a network): every key arrives whole, each Esc byte being given the
// whole escape delay from its own arrival to be told from the start of a key's sequence.
#include <chrono>
#include <string>
#include <thread>

#include "support/library_builder.h"
#include "support/pty_program.h"
#include "support/vterm_screen.h"

namespace {
class SplitKeysTest : public LibraryTest {};

// Two Up keys cut after each Esc byte: the second Esc comes in with the end of the first key,
// and the rest of it a little later, but well within the delay of its own arrival.
TEST_F(SplitKeysTest, AnEscThatComesWithTheEndOfTheKeyBeforeWaitsItsOwnDelay) {
  SKIP_WITHOUT_VTERM();
  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT"));
  run.openNewLetter("P");
  ASSERT_TRUE(run.waitForOutput(" L= 1 C= 1"));
  run.type("x\r");
  run.readUntilQuiet(100);
  const auto start = std::chrono::steady_clock::now();
  run.type("\x1b");
  std::this_thread::sleep_until(start + std::chrono::milliseconds(16));
  run.type("[A\x1b");
  std::this_thread::sleep_until(start + std::chrono::milliseconds(32));
  run.type("[A");
  run.readUntilQuiet(200);
  VtermScreen terminal(25, 80, true);
  terminal.feed(run.shown);
  std::string status, first, screen;
  status += rowText(terminal, 0, 64, 80);
  first += rowText(terminal, 2, 4, 12);
  for (int r = 0; r < 25; ++r)
    screen += rowText(terminal, r, 0, 80);
  EXPECT_EQ(first, "x       ");  // nothing typed
  EXPECT_NE(status.find(" L= 1 C= 1 "), std::string::npos) << status;
  EXPECT_EQ(screen.find("will not be saved"), std::string::npos);  // no Esc
}
}  // namespace
