// In a real terminal, the messages drawn before long work are on the screen for as long as the
// work lasts: "  SAVING AND EXITING  " and "DELETING !!" while another instance holds the
// library lock (the test holds it), "PRINTING . . . PRESS  F10  TO STOP PRINTING" while a slow
// printer takes the letter (a FIFO the test reads slowly), and the ways back to the main
// program's last screen as the main program finds it (a stand-in that captures the screen
// first, on a terminal without an alternate screen, where that screen stays up).
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/e2e.h"
#include "support/library_builder.h"

namespace {
std::string shellQuoted(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

class WaitsEndToEnd : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    std::vector<std::string> lines;
    for (int i = 1; i <= 150; ++i) lines.push_back(textLine("Line " + std::to_string(i) + " of the quarterly report, long enough"));
    writeLibrary({{"QUARTERLY REPORT", lines}, {"HOLIDAY ROTA", {textLine("Rota")}}});
  }
  void TearDown() override {
    if (lockFd >= 0) ::close(lockFd);
    LibraryTest::TearDown();
  }

  // The lock another instance would hold while it saves.
  void holdTheLock() {
    lockFd = ::open((dir / "A" / std::string(lockFileName)).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(lockFd, 0);
    ASSERT_EQ(::flock(lockFd, LOCK_EX), 0);
  }
  void releaseTheLock() {
    ::close(lockFd);
    lockFd = -1;
  }

  void openList(E2eRun& run) {
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  }

  // Main programs (A/mainhub and ./mainhub) that first capture the screen they find into
  // `captured`, then end with status 7.
  void standInsCapture(const E2eRun& run) {
    std::string script = "#!/bin/sh\ntmux -f /dev/null -S " + shellQuoted(run.socket) + " capture-pane -p -t 0 > " +
                         shellQuoted((dir / "captured").string()) + "\nexit 7\n";
    for (const char* hub : {"A/mainhub", "mainhub"}) {
      writeFile(hub, script);
      ::chmod((dir / hub).c_str(), 0755);
    }
  }
  // The main program starts this program again: return level 1 (F4 left 0).
  void startedByTheMainProgram() { writeFile("A/srch.dat", srchDatRecord(1)); }
  std::vector<std::string> captured() {
    std::vector<std::string> rows;
    std::istringstream in(readFile("captured"));
    for (std::string line; std::getline(in, line);) rows.push_back(line);
    rows.resize(25);
    return rows;
  }

  int lockFd = -1;
};

// On a terminal without an alternate screen (vt220) what the program last showed stays up.
const std::vector<std::string> noAlternateScreen = {"TERM=vt220"};
}  // namespace

TEST_F(WaitsEndToEnd, SavingAndExitingIsUpWhileTheLockIsHeldElsewhere) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  openList(run);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Line 1 of the quarterly report"));
  run.text("X");  // over the first letter: the editor starts in overwrite mode
  ASSERT_TRUE(run.waitForText("Xine 1 of the quarterly report"));
  holdTheLock();
  run.keys({"F8"});
  ASSERT_TRUE(run.waitForText("  SAVING AND EXITING  ", 3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(run.row(25).find("  SAVING AND EXITING  "), std::string::npos) << "up while the lock waits";
  releaseTheLock();
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  EXPECT_EQ(readFile("A/STND1.LET").substr(0, 6), "Xine 1");
}

TEST_F(WaitsEndToEnd, DeletingIsUpWhileTheLockIsHeldElsewhere) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  openList(run);
  run.keys({"F10"});
  ASSERT_TRUE(run.waitForText("Press Y or N and Enter."));
  holdTheLock();
  run.keys({"y", "Enter"});
  ASSERT_TRUE(run.waitForText("DELETING !!", 3000));
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  EXPECT_NE(run.row(22).find("DELETING !!"), std::string::npos) << "up while the lock waits";
  EXPECT_TRUE(exists("A/STND1.LET"));
  releaseTheLock();
  ASSERT_TRUE(run.waitForText("KEPT IN THE WASTEBASKET"));
  EXPECT_EQ(run.row(6).find("QUARTERLY REPORT"), std::string::npos);
  EXPECT_FALSE(exists("A/STND1.LET"));
}

TEST_F(WaitsEndToEnd, PrintingIsUpWhileASlowPrinterTakesTheLetter) {
  SKIP_WITHOUT_E2E();
  ASSERT_EQ(::mkfifo((dir / "LPT1").c_str(), 0644), 0);
  int reader = ::open((dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 4096);  // the letter is some 12 KB: the printer takes it slowly
  E2eRun run(dir);
  openList(run);
  run.keys({"F3"});
  ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
  run.keys({"Enter"});
  const std::string printing = "PRINTING . . . PRESS  F10  TO STOP PRINTING";
  ASSERT_TRUE(run.waitForText(printing, 3000));
  EXPECT_EQ(run.row(23).find("READY PRINTER"), std::string::npos);
  // The printer takes a few hundred bytes at a time; the message stays up until the job ends.
  std::string out;
  int looked = 0, seen = 0;  // looks at the screen while the job was not half done
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  for (int round = 0; std::chrono::steady_clock::now() < deadline; ++round) {
    char buffer[300];
    ssize_t n = ::read(reader, buffer, sizeof buffer);
    if (n > 0) out.append(buffer, static_cast<size_t>(n));
    if (n == 0) break;  // the job is over: the program closed the printer
    if (out.size() < 6000 && round % 5 == 0) {
      ++looked;
      seen += run.row(23).find(printing) != std::string::npos;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ::close(reader);
  EXPECT_GT(looked, 2);
  EXPECT_EQ(seen, looked) << "up through the job";
  EXPECT_NE(out.find("Line 150 of the quarterly report"), std::string::npos);
  EXPECT_TRUE(run.waitForTextGone(printing));
}

TEST_F(WaitsEndToEnd, TheMainProgramFindsTheLastMessagesOnTheScreen) {
  SKIP_WITHOUT_E2E();
  // F4 from the list: "Returning to MAIN MENU . . ." on row 25.
  {
    E2eRun run(dir, noAlternateScreen);
    standInsCapture(run);
    openList(run);
    run.keys({"F4"});
    ASSERT_EQ(run.waitForExit(), 7);
    EXPECT_NE(captured()[24].find("Returning to MAIN MENU . . ."), std::string::npos) << readFile("captured");
  }
  // The disk prompt answered once the right disk is in: Esc blanks its row, F4 notes the chain.
  struct Way {
    const char* key;
    const char* row23;  // what row 23 holds; "" for blank
  };
  for (const Way& way : {Way{"Escape", ""}, Way{"F4", "Chaining . . ."}}) {
    SCOPED_TRACE(way.key);
    writeFile("A/diskid", "2");
    std::filesystem::remove(dir / "captured");
    startedByTheMainProgram();
    E2eRun run(dir, noAlternateScreen);
    standInsCapture(run);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({way.key});
    ASSERT_TRUE(run.waitForText("Place Program Disk #1 in drive A"));
    writeFile("A/diskid", "1");
    run.keys({"x"});
    ASSERT_EQ(run.waitForExit(), 7);
    std::string row23 = captured()[22];
    EXPECT_EQ(row23.find("Place Program Disk"), std::string::npos) << readFile("captured");
    if (*way.row23 == '\0') EXPECT_EQ(row23.find_first_not_of(' '), std::string::npos) << row23;
    else EXPECT_NE(row23.find(way.row23), std::string::npos) << row23;
  }
  // The error box's way out (Esc): "Returning to MAIN MENU . . ." over the box.
  {
    std::filesystem::remove(dir / "captured");
    startedByTheMainProgram();
    E2eRun run(dir, noAlternateScreen);
    standInsCapture(run);
    openList(run);
    // Another user deletes the highlighted letter meanwhile: deleting it here is "file not found".
    writeLibrary({{"HOLIDAY ROTA", {textLine("Rota")}}});
    run.keys({"F10"});
    ASSERT_TRUE(run.waitForText("Press Y or N and Enter."));
    run.keys({"y", "Enter"});
    ASSERT_TRUE(run.waitForText("Press ENTER to retry or Esc to return to MAIN MENU")) << [&] {
      std::string all;
      for (const std::string& line : run.screen()) all += line + "\n";
      return all;
    }();
    run.keys({"Escape"});
    ASSERT_EQ(run.waitForExit(), 7);
    EXPECT_NE(captured()[24].find("Returning to MAIN MENU . . ."), std::string::npos) << readFile("captured");
  }
}
