// The other keys for those some terminals keep for themselves (F1 for their help, F10 for their
// menu), in the real program and a real terminal: Esc leaves the tab ruler, Del asks to delete
// on the letter list, Esc stops a letter that is printing.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <thread>
#include <vector>

#include "support/e2e.h"
#include "support/library_builder.h"

namespace {

class KeptKeysEndToEnd : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Long lines, so that a printed letter fills a small pipe well before its end.
    std::vector<std::string> lines;
    for (int n = 1; n <= 150; ++n) lines.push_back(textLine("Line " + std::to_string(n) + " " + std::string(60, 'x')));
    writeLibrary({{"QUARTERLY REPORT", lines}, {"HOLIDAY ROTA", {textLine("Rota")}}});
  }
  void openList(E2eRun& run) {
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  }
};

TEST_F(KeptKeysEndToEnd, EscLeavesTheTabRulerWithTheStopsSet) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  openList(run);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("SET TABS"));
  run.keys({"F4"});
  ASSERT_TRUE(run.waitForText("= Confirm tab"));
  run.keys({"Right", "Right", "Ins", "Escape"});
  ASSERT_TRUE(run.waitForTextGone("= Confirm tab"));
  ASSERT_TRUE(run.waitForText("SET TABS"));
  // F1 in the editor goes to the stop just set at text column 3 (screen column 7, row 3).
  run.keys({"F1"});
  EXPECT_TRUE(run.waitForCursor(true, 2, 6));
}

TEST_F(KeptKeysEndToEnd, DelOnTheListAsksToDelete) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  openList(run);
  run.keys({"Del"});
  ASSERT_TRUE(run.waitForText("Delete \"QUARTERLY REPORT\"?"));
  run.keys({"y", "Enter"});
  ASSERT_TRUE(run.waitForText("KEPT IN THE WASTEBASKET"));
  EXPECT_EQ(run.row(6).find("QUARTERLY REPORT"), std::string::npos);
  ASSERT_TRUE(run.waitForText("HOLIDAY ROTA"));
  EXPECT_FALSE(exists("A/STND1.LET"));
  EXPECT_EQ(listedLetters().size(), 1u);
}

// The printer is a FIFO that the test reads only once Esc is typed: the program waits on it
// inside the letter, with the keyboard watched, as it would on a slow printer.
TEST_F(KeptKeysEndToEnd, EscStopsAPrintingLetter) {
  SKIP_WITHOUT_E2E();
  ASSERT_EQ(::mkfifo((dir / "LPT1").c_str(), 0600), 0);
  int reader = ::open((dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  struct Closer {
    int fd;
    ~Closer() { ::close(fd); }
  } closer{reader};
  int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);

  E2eRun run(dir);
  openList(run);
  run.keys({"F3"});
  ASSERT_TRUE(run.waitForText("READY PRINTER"));
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("TO STOP PRINTING"));
  int queued = 0;
  for (int i = 0; i < 500 && queued < capacity - 80; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ::ioctl(reader, FIONREAD, &queued);
  }
  ASSERT_GE(queued, capacity - 80) << "the program fills the pipe";
  run.keys({"Escape"});
  // A lone Esc is told from the start of a key's sequence by a short wait: the pipe stays full
  // well past it.
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  std::string out;
  char buf[4096];
  bool back = false;
  for (int i = 0; i < 500 && !back; ++i) {
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
    back = run.row(23).find("TO STOP PRINTING") == std::string::npos &&
           run.row(22).find("CURSOR KEYS") != std::string::npos;
    if (!back) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ASSERT_TRUE(back) << "the list is back";
  for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  // Whole lines up to the stop, then the stop's form feed; line 150 was never printed.
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.substr(out.size() - 3), "\f\r\n");
  EXPECT_EQ(out.find("Line 150 "), std::string::npos);
  EXPECT_NE(out.find("Line 1 "), std::string::npos);
  // Esc is the list's own again: it goes back to the main menu.
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForText("MANAGEMENT MENU"));
}

}  // namespace
