// Printing the highlighted letter: the exact bytes the printer receives, the F10 stop, the
// ready prompt and printer failures.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "app/program.h"
#include "editor/letter_buffer.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"
#include "print/print_helper.h"
#include "platform/files/record_file.h"
#include "print/page_layout.h"
#include "print/print.h"
#include "support/cups_server.h"
#include "support/fixture.h"
#include "support/spooler.h"

namespace {

// Letter line n: recognisable text, every other line ending a paragraph.
std::string textLine(int n) {
  std::string l = "Line " + std::to_string(n) + " of the letter";
  l.resize(textColumns, ' ');
  l += (n % 2 == 0) ? paragraphMark : ' ';
  return l;
}

// How the printer shows letter line n: the paragraph mark is a blank.
std::string printedLine(int n) {
  std::string l = textLine(n);
  l[markColumn - 1] = ' ';
  return l + "\r\n";
}

// One page as the printer gets it: three empty lines, the letter lines, empty lines to 61,
// the page number on line 62 and a form feed.
std::string expectedPage(const std::vector<int>& lines, int number) {
  std::string s = "\r\n\r\n\r\n";
  for (int n : lines) s += printedLine(n);
  for (size_t i = 3 + lines.size(); i < 61; ++i) s += "\r\n";
  return s + std::string(35, ' ') + "Page  " + std::to_string(number) + " \f";
}

std::vector<int> range(int from, int to) {
  std::vector<int> v;
  for (int n = from; n <= to; ++n) v.push_back(n);
  return v;
}

class PrintTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    makePackage();
    LibraryContext& lib = program().library;
    lib.libraryTitle = "STANDARD FORMS/LETTERS";
    lib.indexFileName = "STANDARD.LET";
    lib.letterStem = "STND";
    lib.libraryDrive = "A:";
    lib.kind = standardLibrary;
    // The list shows two letters and highlights the second one.
    std::string counters(5, '\0');
    setInt16(counters, 0, 2);
    setInt16(counters, 2, 2);
    writeFile("A/misclet.dat", counters);
    writeFile("A/STANDARD.LET", indexRecord("FIRST", "STND1") + indexRecord("SECOND", "STND2"));
    writeFile("A/STND1.LET", textLine(1));
    program().list.pageTop = 1;
    program().list.selectedRow = 7;
  }

  static std::string indexRecord(const std::string& title, const std::string& stem) {
    return textField(title, 50) + textField(stem, 8) + std::string(4, '\0');
  }

  // The highlighted letter's file; "-" stands for a top-of-page line, a number for that text line.
  void writeLetter(const std::vector<std::string>& lines) {
    std::string bytes;
    for (size_t i = 0; i < lines.size(); ++i)
      bytes += lines[i] == "-" ? topOfPageLine() : textLine(static_cast<int>(i) + 1);
    writeFile("A/STND2.LET", bytes);
  }
  void writeTextLetter(int count) { writeLetter(std::vector<std::string>(static_cast<size_t>(count), "")); }

  std::string printed() const { return readFile("LPT1"); }
};

// Each case: the letter (text lines, "-" for a top-of-page line) and the letter lines on
// each printed page.
struct PageCase {
  const char* name;
  std::vector<std::string> letter;
  std::vector<std::vector<int>> pages;
};

std::vector<std::string> textLines(int count) { return std::vector<std::string>(static_cast<size_t>(count), ""); }
std::vector<std::string> withTop(std::vector<std::string> v, size_t line) {
  v[line - 1] = "-";
  return v;
}

TEST_F(PrintTest, PagesAreLaidOutByteForByte) {
  const std::vector<PageCase> cases = {
      {"57 lines fill one page", textLines(57), {range(1, 57)}},
      {"58 lines spill one line onto page 2", textLines(58), {range(1, 57), {58}}},
      {"top-of-page line first", withTop(textLines(3), 1), {{}, {2, 3}}},
      {"top-of-page line on a full page", withTop(textLines(60), 58), {range(1, 57), {59, 60}}},
      {"two top-of-page lines in a row", withTop(withTop(textLines(4), 2), 3), {{1}, {}, {4}}},
      {"top-of-page line last", withTop(textLines(3), 3), {{1, 2}, {}}},
      {"no lines", {}, {{}}},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    ::unlink("LPT1");
    writeLetter(c.letter);
    type({keyEnter});
    printSelectedLetter();
    std::string expected;
    for (size_t p = 0; p < c.pages.size(); ++p) expected += expectedPage(c.pages[p], static_cast<int>(p) + 1);
    expected += "\f";
    EXPECT_EQ(printed(), expected);
    EXPECT_EQ(trapState(10), TrapState::Off);
    // --pdf draws the same output without a printer
    EXPECT_EQ(letterPrinterOutput(program().letter, program().lineCount), expected);
  }
}

TEST_F(PrintTest, ParagraphMarksBecomeBlanksInTheBufferOnly) {
  writeTextLetter(2);
  std::string before = readFile("A/STND2.LET");
  type({keyEnter});
  printSelectedLetter();
  EXPECT_EQ(program().letter.line(2)[markColumn - 1], ' ');
  EXPECT_EQ(readFile("A/STND2.LET"), before);
}

// Esc stops as F10 does: some terminals keep F10 for their own menu.
TEST_F(PrintTest, F10OrEscOnPageThreeEndsThePageWithoutItsNumber) {
  for (Key stop : {keyF10, keyEsc}) {
    SCOPED_TRACE(stop == keyEsc ? "Esc" : "F10");
    ::unlink("LPT1");
    writeTextLetter(150);
    // Lines 1-57 and 58-114 fill pages 1 and 2; the key is typed after line 120.
    int boundaries = 0;
    std::string statusRow;
    device().onBoundary = [&] {
      if (++boundaries == 121) device().script.push_back(stop);
      if (boundaries == 1) statusRow = row(23);
    };
    type({keyEnter});
    printSelectedLetter();
    device().onBoundary = nullptr;
    std::string expected = expectedPage(range(1, 57), 1) + expectedPage(range(58, 114), 2) + "\r\n\r\n\r\n";
    for (int n = 115; n <= 120; ++n) expected += printedLine(n);
    expected += "\f\r\n";
    EXPECT_EQ(printed(), expected);
    EXPECT_EQ(trapState(10), TrapState::Off);
    EXPECT_EQ(statusRow, std::string(19, ' ') + "PRINTING . . . PRESS  F10  TO STOP PRINTING" + std::string(18, ' '));
    EXPECT_EQ(cell(23, 41).attr, attr(program().colours.highlightBg, program().colours.highlightFg));
  }
  // Once the job has ended, Esc is an ordinary key again.
  type({keyEsc});
  EXPECT_EQ(waitKey(), keyEsc);
}

// Variables set for one test ("NAME=value"), unset again after it.
struct ScopedEnvironment {
  std::vector<std::string> names;
  explicit ScopedEnvironment(const std::vector<std::string>& settings) {
    for (const std::string& s : settings) {
      names.push_back(s.substr(0, s.find('=')));
      ::setenv(names.back().c_str(), s.substr(s.find('=') + 1).c_str(), 1);
    }
  }
  ~ScopedEnvironment() {
    for (const std::string& n : names) ::unsetenv(n.c_str());
  }
};

// The same stop on a job of a print queue: the real print helper and a private print server.
// The job is what the program sent up to F10: three sheets, the third without its number.
TEST_F(PrintTest, F10OnPageThreeEndsAQueuedJobThere) {
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  ScopedEnvironment env({cups.environment()[0], "LETTERS_PRINTER=a4"});
  writeTextLetter(150);
  int boundaries = 0;
  device().onBoundary = [&] {
    if (++boundaries == 121) device().script.push_back(keyF10);
  };
  type({keyEnter});
  printSelectedLetter();
  EXPECT_EQ(trapState(10), TrapState::Off);
  EXPECT_FALSE(std::filesystem::exists("LPT1"));
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 1)) << cups.report("a4");
  std::string text = runTool({"pdftotext", "-layout", cups.output("a4").string(), "-"}).out;
  std::vector<std::vector<std::string>> sheets(1);
  std::stringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    for (size_t ff; (ff = line.find('\f')) != std::string::npos; line.erase(0, ff + 1)) sheets.emplace_back();
    size_t from = line.find_first_not_of(' ');
    if (from != std::string::npos) sheets.back().push_back(line.substr(from));
  }
  if (sheets.back().empty()) sheets.pop_back();
  auto page = [](int from, int to, int number) {
    std::vector<std::string> v;
    for (int n = from; n <= to; ++n) v.push_back("Line " + std::to_string(n) + " of the letter");
    if (number > 0) v.push_back("Page   " + std::to_string(number));
    return v;
  };
  ASSERT_EQ(sheets.size(), 3u);
  EXPECT_EQ(sheets[0], page(1, 57, 1));
  EXPECT_EQ(sheets[1], page(58, 114, 2));
  // (the wait for the server's answer is a step boundary too: the stop comes a line earlier)
  EXPECT_EQ(sheets[2], page(115, 119, 0));
}

// The print helpers this process started that still run or wait to be reaped.
int printHelpersLeft() {
  int count = 0;
  for (const auto& e : std::filesystem::directory_iterator("/proc")) {
    std::ifstream stat(e.path() / "stat");
    std::string pid, name, state;
    long parent = 0;
    if (stat >> pid >> name >> state >> parent && parent == ::getpid() && name == "(letters-print)") ++count;
  }
  return count;
}

// F10 typed while the job is being opened on the server (the wait for its answer): the print
// stops there, as a press while the letter loads does, with nothing printed and the helper gone.
TEST_F(PrintTest, F10WhileTheQueuedJobOpensStopsWithNothingPrinted) {
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  ScopedEnvironment env({cups.environment()[0], "LETTERS_PRINTER=a4"});
  writeTextLetter(20);
  int boundaries = 0;
  device().onBoundary = [&] {
    if (++boundaries == 1) device().script.push_back(keyF10);
  };
  type({keyEnter});
  EXPECT_NO_THROW(printSelectedLetter());
  device().onBoundary = nullptr;
  EXPECT_EQ(trapState(10), TrapState::Off);
  EXPECT_EQ(printHelpersLeft(), 0);
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 0)) << cups.report("a4");
  EXPECT_TRUE(cups.documents().empty()) << "nothing printed";
}

// A line of the print helper's answer on its socket, waiting at most 10 seconds.
std::string helperLine(int control) {
  std::string line;
  for (auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10); std::chrono::steady_clock::now() < end;) {
    pollfd p{control, POLLIN, 0};
    if (::poll(&p, 1, 100) <= 0) continue;
    char c;
    if (::read(control, &c, 1) != 1 || c == '\n') return line;
    line += c;
  }
  return line;
}

// A job stopped before its first line (F10 right as printing starts) holds no sheet: nothing
// reaches the printer, where a PDF would be one blank sheet.
TEST_F(PrintTest, AQueuedJobStoppedBeforeItsFirstLinePrintsNoBlankSheet) {
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  ScopedEnvironment env({cups.environment()[0]});
  PrintHelper helper;
  std::string why;
  ASSERT_TRUE(startPrintHelper({"--queue", "a4", "--title", "STOPPED"}, helper, why)) << why;
  EXPECT_EQ(helperLine(helper.control), "ready");
  const std::string stopped = "\r\n\r\n\r\n\f\r\n";  // the top margin, then the stop's form feed
  EXPECT_EQ(::write(helper.input, stopped.data(), stopped.size()), static_cast<ssize_t>(stopped.size()));
  ::close(helper.input);
  helper.input = -1;
  EXPECT_EQ(::send(helper.control, "end\n", 4, MSG_NOSIGNAL), 4);
  EXPECT_EQ(helperLine(helper.control).rfind("printed", 0), 0u) << "nothing to print is no refusal";
  endPrintHelper(helper);
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 0)) << cups.report("a4");
  EXPECT_TRUE(cups.documents().empty()) << "no blank sheet sent";
}

TEST_F(PrintTest, F10TypedDuringTheLastLineStopsBeforeThePageEnds) {
  writeTextLetter(3);
  // Boundaries 1-3 come before lines 1-3; the fourth follows the last line, with F10 still on.
  int boundaries = 0;
  device().onBoundary = [&] {
    if (++boundaries == 4) device().script.push_back(keyF10);
  };
  type({keyEnter});
  printSelectedLetter();
  EXPECT_EQ(printed(), "\r\n\r\n\r\n" + printedLine(1) + printedLine(2) + printedLine(3) + "\f\r\n");
  EXPECT_EQ(trapState(10), TrapState::Off);
}

TEST_F(PrintTest, ReadyPromptWaitsForEnterOrEsc) {
  writeTextLetter(3);
  printAt(22, 1, std::string(80, 'x'));
  try {
    printSelectedLetter();
    FAIL() << "the prompt did not wait";
  } catch (const ScriptEnded&) {
  }
  // Row 22 names the printer and the copies (LPT1 and one copy unless chosen otherwise).
  EXPECT_EQ(row(22), " PRINTER: LPT1                         \x18\x19 -CHANGE  COPIES:  1   Ctrl+P -PREVIEW ");
  EXPECT_EQ(cell(22, 1).attr, attr(program().colours.highlightFg, program().colours.highlightBg));
  EXPECT_EQ(row(23, 21, 40), "READY PRINTER . . . PRESS ENTER TO PRINT");
  EXPECT_EQ(cell(23, 1).attr, attr(program().colours.highlightFg, program().colours.highlightBg));
  EXPECT_FALSE(console().cursorVisible);

  // Other keys beep, F10 included (its trap is not on yet); Esc prints nothing.
  type({'x', keyF10, keyLeft, keyEsc});
  printSelectedLetter();
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(printed(), "");
}

TEST_F(PrintTest, PrinterFailuresReachTheErrorHandlerWithF10Off) {
  struct Failure {
    const char* name;
    void (*make)();
    const char* reason;  // what the error box shows under the legend
  };
  const Failure failures[] = {
      {"LPT1 is a directory", [] { ::mkdir("LPT1", 0755); }, "LPT1 is a directory"},
      {"LPT1 is a full device", [] { ASSERT_EQ(::symlink("/dev/full", "LPT1"), 0); },
       "LPT1 cannot be written: No space left on device"},
  };
  writeTextLetter(80);
  for (const Failure& f : failures) {
    SCOPED_TRACE(f.name);
    std::error_code ec;
    std::filesystem::remove_all(dir / "LPT1", ec);
    f.make();
    type({keyEnter});
    try {
      printSelectedLetter();
      ADD_FAILURE() << "printing did not fail";
    } catch (const RaisedError& e) {
      EXPECT_TRUE(e.code == errDeviceTimeout || e.code == errDeviceFault || e.code == errOutOfPaper ||
                  e.code == errDeviceIO || e.code == errDeviceUnavailable)
          << "code " << e.code;
      EXPECT_EQ(trapState(10), TrapState::Off);
      EXPECT_EQ(takeFailureReason(), f.reason);
    }
  }
}

// A letter that cannot be read fails before the printer is opened: F10 and Esc are ordinary
// keys again for the screens that follow, never held for a print that is not there.
TEST_F(PrintTest, ALetterThatCannotBeReadLeavesF10Off) {
  ASSERT_EQ(::mkdir("A/STND2.LET", 0755), 0);  // the highlighted letter's file: a directory
  type({keyEnter});
  EXPECT_THROW(printSelectedLetter(), RaisedError);
  EXPECT_EQ(trapState(10), TrapState::Off);
  EXPECT_EQ(printed(), "");
  type({keyF10, keyEsc});
  EXPECT_EQ(waitKey(), keyF10);
  EXPECT_EQ(waitKey(), keyEsc);
}

TEST_F(PrintTest, F10ActsWhileASlowPrinterHoldsTheOutputBack) {
  writeTextLetter(150);
  ASSERT_EQ(::mkfifo("LPT1", 0600), 0);
  int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int capacity = ::fcntl(reader, F_SETPIPE_SZ, 4096);
  ASSERT_GT(capacity, 0);
  // Nothing is read until the printer has filled the pipe. A second boundary with the pipe
  // still full is the printer waiting inside a line it cannot send: F10 is typed there, and
  // the reader then catches up, so the stop's form feed gets through.
  std::string out;
  bool typed = false;
  int fullBoundaries = 0;
  auto drain = [&] {
    char buf[4096];
    for (ssize_t n; (n = ::read(reader, buf, sizeof buf)) > 0;) out.append(buf, static_cast<size_t>(n));
  };
  device().onBoundary = [&] {
    int queued = 0;
    ::ioctl(reader, FIONREAD, &queued);
    if (!typed && queued > capacity - 75 && ++fullBoundaries == 2) {
      device().script.push_back(keyF10);
      typed = true;
    } else if (typed) {
      drain();
    }
  };
  type({keyEnter});
  printSelectedLetter();
  drain();
  ::close(reader);
  ASSERT_TRUE(typed);
  std::string whole = expectedPage(range(1, 57), 1) + expectedPage(range(58, 114), 2) +
                      expectedPage(range(115, 150), 3) + "\f";
  ASSERT_GE(out.size(), 3u);
  EXPECT_EQ(out.substr(out.size() - 3), "\f\r\n");
  EXPECT_EQ(whole.rfind(out.substr(0, out.size() - 3), 0), 0u) << "whole lines up to the stop";
  EXPECT_LT(out.size(), whole.size());
}

// The spooler script in raw mode, run on the test's package directory with a stand-in lp
// that records what it was given.
class SpoolerTest : public PrintTest {
 protected:
  void TearDown() override {
    spooler.reset();
    PrintTest::TearDown();
  }

  void startSpooler() {
    writeFile("bin/lp",
              "#!/bin/sh\n"
              "n=0; while [ -e \"$LP_RECORD/job$n.args\" ]; do n=$((n+1)); done\n"
              "for last; do :; done\n"
              "cp \"$last\" \"$LP_RECORD/job$n.data\"\n"
              "printf '%s\\n' \"$*\" >\"$LP_RECORD/job$n.args\"\n");
    ::chmod((dir / "bin/lp").c_str(), 0755);
    std::filesystem::create_directories(dir / "jobs");
    const char* path = std::getenv("PATH");
    spooler = std::make_unique<SpoolerRun>(
        dir, std::vector<std::string>{"--raw", dir.string()},
        std::vector<std::string>{"PATH=" + (dir / "bin").string() + ":" + (path ? path : "/usr/bin:/bin"),
                                 "LP_RECORD=" + (dir / "jobs").string(), "TMPDIR=" + dir.string(),
                                 "LETTERS_LP_OPTIONS=-d office"},
        dir / "spooler.log");
  }

  // Prints the highlighted letter once the spooler reads LPT1 (it reopens it between jobs).
  void printWhenReady() {
    for (int attempt = 0;; ++attempt) {
      type({keyEnter});
      try {
        printSelectedLetter();
        return;
      } catch (const RaisedError&) {
        if (attempt == 50) throw;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
    }
  }

  bool waitFor(const std::function<bool()>& ready) {
    for (int i = 0; i < 200; ++i) {
      if (ready()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return false;
  }

  std::unique_ptr<SpoolerRun> spooler;
};

TEST_F(SpoolerTest, RawModeHandsEachJobToLpUnchanged) {
  writeTextLetter(2);
  writeFile("LPT1", "earlier output");
  startSpooler();
  ASSERT_TRUE(spooler->ready);

  std::string job = expectedPage({1, 2}, 1) + "\f";
  printWhenReady();
  ASSERT_TRUE(waitFor([&] { return exists("jobs/job0.args"); }));
  printWhenReady();
  ASSERT_TRUE(waitFor([&] { return exists("jobs/job1.args"); }));

  for (const char* n : {"0", "1"}) {
    SCOPED_TRACE(n);
    EXPECT_EQ(readFile(std::string("jobs/job") + n + ".data"), job);
    EXPECT_EQ(readFile(std::string("jobs/job") + n + ".args").rfind("-o raw -d office ", 0), 0u);
  }
  bool kept = false;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().rfind("LPT1.saved-", 0) == 0) kept = readFile(e.path().filename().string()) == "earlier output";
  EXPECT_TRUE(kept) << "the earlier LPT1 is moved aside";
}

}  // namespace
