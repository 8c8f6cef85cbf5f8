// The real program on a real pseudo-terminal that goes away under it (the test closes its end):
// whatever it was waiting for, it ends at once as on a hang-up - the letter open in the editor
// kept in a recovery file, status 128 + SIGHUP - and never goes on polling a terminal that is
// gone. Without a controlling terminal no SIGHUP comes at all: the end of input alone tells.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <sstream>
#include <csignal>
#include <string>

#include "support/library_builder.h"
#include "support/pty_program.h"
#include "support/recovery_files.h"

namespace {
class LostTerminalTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (std::getenv("LETTERS_BINARY") == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
    std::vector<std::string> lines;
    for (int i = 1; i <= 150; ++i) lines.push_back(textLine("Line " + std::to_string(i) + " of a long letter, long enough to fill a pipe"));
    writeLibrary({{"LONG LETTER", lines}});
  }

  // A new letter MINUTES with words typed into it, in the editor.
  void typeNewLetter(PtyProgram& run) {
    ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
    run.type("3\r");
    ASSERT_TRUE(run.waitForOutput("Type the name of your document and press Enter."));
    run.type("minutes\r");
    ASSERT_TRUE(run.waitForOutput("MINUTES"));
    run.type("Meeting at noon");  // in one piece: shown in one frame
    ASSERT_TRUE(run.waitForOutput("Meeting at noon"));
  }

  // Closes the terminal and expects the program to end as on a hang-up, soon.
  void expectEndWhenTheTerminalGoes(PtyProgram& run, int withinMs = 3000) {
    auto start = std::chrono::steady_clock::now();
    run.closeTerminal();
    std::optional<int> status = run.waitForExit(withinMs);
    ASSERT_TRUE(status.has_value()) << "still running " << withinMs << " ms after its terminal went away";
    EXPECT_EQ(*status, 128 + SIGHUP);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(withinMs));
  }

  void expectRecoveredLetter() {
    std::vector<std::string> files = recoveryFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readFile(files[0]),
              "MINUTES\n\u27E6kept from the personal library of " + dir.string() + "\u27E7\nMeeting at noon\n");
  }
};
}  // namespace

TEST_F(LostTerminalTest, AtTheMainMenu) {
  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  expectEndWhenTheTerminalGoes(run);
  EXPECT_TRUE(recoveryFiles(dir).empty());
}

TEST_F(LostTerminalTest, InTheEditorTheLetterIsKept) {
  for (bool controlling : {false, true}) {
    SCOPED_TRACE(controlling ? "controlling terminal: SIGHUP too" : "no SIGHUP: the end of input alone");
    for (const std::string& name : recoveryFiles(dir)) std::filesystem::remove(dir / name);
    PtyProgram run(dir, {}, {PtyProgram::Stream::Terminal, PtyProgram::Stream::Terminal, controlling, false});
    typeNewLetter(run);
    if (HasFatalFailure()) return;
    expectEndWhenTheTerminalGoes(run);
    expectRecoveredLetter();
  }
}

TEST_F(LostTerminalTest, AtTheEscWarning) {
  PtyProgram run(dir);
  typeNewLetter(run);
  if (HasFatalFailure()) return;
  run.type("\x1b");
  ASSERT_TRUE(run.waitForOutput("Any changes that have been made will not be saved!"));
  expectEndWhenTheTerminalGoes(run);
  expectRecoveredLetter();
}

// A terminal that another program left not blocking: reads and writes that would block say so
// (EAGAIN) instead, and a terminal that is gone must still end the program.
TEST_F(LostTerminalTest, OnATerminalThatDoesNotBlock) {
  PtyProgram run(dir, {}, {PtyProgram::Stream::Terminal, PtyProgram::Stream::Terminal, false, true});
  typeNewLetter(run);
  if (HasFatalFailure()) return;
  expectEndWhenTheTerminalGoes(run);
  expectRecoveredLetter();
}

TEST_F(LostTerminalTest, InTheErrorBox) {
  std::filesystem::create_directory(dir / "LPT1");  // a printer that cannot be opened
  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.type("1\r");
  ASSERT_TRUE(run.waitForOutput("Select a form or letter and press Enter."));
  run.type("\x1bOR");  // F3
  ASSERT_TRUE(run.waitForOutput("READY PRINTER"));
  run.type("\r");
  ASSERT_TRUE(run.waitForOutput("Press ENTER to retry or Esc to return to MAIN MENU"));
  expectEndWhenTheTerminalGoes(run);
}

TEST_F(LostTerminalTest, AtTheDiskPrompt) {
  writeFile("A/diskid", "2");
  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.type("\x1b");
  ASSERT_TRUE(run.waitForOutput("Place Program Disk #1"));
  expectEndWhenTheTerminalGoes(run);
}

// While the printer takes nothing, the program waits for it in short slices and looks at the
// keyboard between them (for F10): there it finds the terminal gone.
TEST_F(LostTerminalTest, WhileThePrinterTakesNothing) {
  ASSERT_EQ(::mkfifo((dir / "LPT1").c_str(), 0644), 0);
  int reader = ::open((dir / "LPT1").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  ASSERT_GE(reader, 0);
  ::fcntl(reader, F_SETPIPE_SZ, 4096);  // the letter is larger: the printer stops taking it
  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.type("1\r");
  ASSERT_TRUE(run.waitForOutput("Select a form or letter and press Enter."));
  run.type("\x1bOR");
  ASSERT_TRUE(run.waitForOutput("READY PRINTER"));
  run.type("\r");
  ASSERT_TRUE(run.waitForOutput("TO STOP PRINTING"));
  // The pipe fills up; the program is now waiting for the printer.
  for (int i = 0; i < 100; ++i) {
    int queued = 0;
    if (::ioctl(reader, FIONREAD, &queued) == 0 && queued >= 4096) break;
    ::usleep(10000);
  }
  expectEndWhenTheTerminalGoes(run);
  ::close(reader);
}

namespace {
// Processor time a process has used so far, in clock ticks.
long cpuTicks(int pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string text;
  std::getline(in, text);
  size_t close = text.rfind(')');
  if (close == std::string::npos) return -1;
  std::istringstream fields(text.substr(close + 2));
  std::string f;
  long utime = 0, stime = 0;
  for (int i = 3; fields >> f; ++i) {
    if (i == 14) utime = std::stol(f);
    if (i == 15) {
      stime = std::stol(f);
      break;
    }
  }
  return utime + stime;
}
}  // namespace

// A terminal left not blocking that stops taking output (its reader hangs): asked to end, the
// program waits for it without using the processor, and ends once the terminal goes away.
TEST_F(LostTerminalTest, ATerminalThatStopsTakingOutputNeverMakesItSpin) {
  PtyProgram run(dir, {}, {PtyProgram::Stream::Terminal, PtyProgram::Stream::Terminal, false, true});
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  // From here on nothing is read: every repaint (a resize redraws the whole screen) fills the
  // terminal's buffer further, until it takes nothing more.
  for (int i = 0; i < 300; ++i) {
    ::kill(run.pid(), SIGWINCH);
    ::usleep(3000);
  }
  ::kill(run.pid(), SIGTERM);
  ::usleep(200000);
  long before = cpuTicks(run.pid());
  ::usleep(1000000);
  long after = cpuTicks(run.pid());
  EXPECT_LT(after - before, sysconf(_SC_CLK_TCK) / 10) << "it spent the second working";
  run.closeTerminal();
  std::optional<int> status = run.waitForExit(3000);
  ASSERT_TRUE(status.has_value()) << "still running after its terminal went away";
  EXPECT_TRUE(*status == 128 + SIGTERM || *status == 128 + SIGHUP) << *status;
}
