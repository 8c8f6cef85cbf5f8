// The printer: LPT1 in the package directory, appended to per job, and the codes of a
// printer that is missing, full, absent or stuck.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <vector>

#include "app/command_line.h"
#include "platform/files/errors.h"
#include "platform/process/exit_notes.h"
#include "platform/text/printable_text.h"
#include "platform/terminal/keyboard.h"
#include "print/print_queue.h"
#include "print/printer.h"
#include "support/fixture.h"

namespace {
using Clock = std::chrono::steady_clock;

int codeOf(const std::function<void()>& operation) {
  try {
    operation();
  } catch (const RaisedError& e) {
    printerClose();
    return e.code;
  }
  printerClose();
  return 0;
}

double secondsSince(Clock::time_point start) {
  return std::chrono::duration<double>(Clock::now() - start).count();
}

using PrinterTest = PackageTest;
}  // namespace

TEST_F(PrinterTest, EachJobAppendsItsBytesExactly) {
  writeFile("LPT1", "before|");
  printerOpen();
  printerLine("line");
  printerText(std::string("x\0\x1b", 3));
  printerText("\f");
  printerClose();
  printerOpen();  // a second job appends, never truncates
  printerLine("");
  printerClose();
  EXPECT_EQ(readFile("LPT1"), std::string("before|line\r\nx\0\x1b\f\r\n", 19));
}

TEST_F(PrinterTest, APrinterThatCannotTakeOutputRaisesItsCode) {
  ASSERT_EQ(::mkdir("LPT1", 0755), 0);
  EXPECT_EQ(codeOf([] { printerOpen(); }), errDeviceUnavailable);
  std::filesystem::remove("LPT1");

  ASSERT_EQ(::symlink("/dev/full", "LPT1"), 0);
  EXPECT_EQ(codeOf([] {
              printerOpen();
              printerLine("paper?");
            }),
            errOutOfPaper);
}

TEST_F(PrinterTest, AFifoNobodyReadsIsUnavailableWithinAFewSeconds) {
  ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
  auto start = Clock::now();
  EXPECT_EQ(codeOf([] { printerOpen(); }), errDeviceUnavailable);
  EXPECT_LT(secondsSince(start), 5.0);
}

// A spooler that opened the FIFO but stopped reading: the stop key still acts while the
// printer is stuck, and with nobody pressing it the job times out.
TEST_F(PrinterTest, AStuckPrinterLetsTheStopKeyActAndThenTimesOut) {
  ASSERT_EQ(::mkfifo("LPT1", 0644), 0);
  int reader = ::open("LPT1", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  const std::string lots(1 << 20, 'x');  // far more than the pipe holds

  struct Stopped {};
  attachTrap(10, [] { throw Stopped{}; });
  setTrap(10, TrapState::On);
  type({keyF10});
  auto start = Clock::now();
  EXPECT_THROW(
      {
        printerOpen();
        printerText(lots);
      },
      Stopped);
  printerClose();
  EXPECT_LT(secondsSince(start), 1.0);

  start = Clock::now();
  EXPECT_EQ(codeOf([&] {
              printerOpen();
              printerText(lots);
            }),
            errDeviceTimeout);
  EXPECT_GT(secondsSince(start), 4.5);
  EXPECT_LT(secondsSince(start), 8.0);
  ::close(reader);
}

// LPT1 planted by another user of a shared package as a link: only a link to a printer port
// (a character device) is printed to. A link to a file anywhere, to a FIFO, or to nothing is
// refused as not ready, the file is left as it was, nothing is created, and the reason is
// said when the program ends.
TEST_F(PrinterTest, ALinkIsFollowedOnlyToAPrinterPort) {
  const std::filesystem::path outside = dir.string() + "-profile";
  writeFile("../" + outside.filename().string(), "another user's file\n");
  struct RemovedAtEnd {
    std::filesystem::path path;
    ~RemovedAtEnd() { std::filesystem::remove(path); }
  } removed{outside};
  ASSERT_EQ(::mkfifo("fifo", 0644), 0);
  int reader = ::open("fifo", O_RDONLY | O_NONBLOCK);  // a FIFO that is read: still refused
  struct Case {
    const char* what;
    std::string target;
    bool aFile;
  };
  const Case cases[] = {
      {"a file outside the package", outside.string(), true},
      {"a file inside it", (dir / "A/srch.dat").string(), true},
      {"a FIFO", (dir / "fifo").string(), false},
      {"nothing", (dir / "nowhere").string(), false},
      {"a directory", "/", false},
      {"a name with an escape sequence", (dir / "no\x1b]0;x\x07where").string(), false},
  };
  for (const Case& c : cases) {
    std::filesystem::remove("LPT1");
    ASSERT_EQ(::symlink(c.target.c_str(), "LPT1"), 0);
    const std::string before = c.aFile ? readFile(c.target) : "";
    forgetExitNotes();
    EXPECT_EQ(codeOf([] {
                printerOpen();
                printerLine("page one");
              }),
              errDeviceUnavailable)
        << c.what;
    if (c.aFile) {
      EXPECT_EQ(readFile(c.target), before) << c.what;
    }
    ASSERT_EQ(exitNotes().size(), 1u) << c.what;
    EXPECT_TRUE(exitNotes()[0].starts_with("printer not ready: LPT1 is a link to " + printableText(c.target)))
        << exitNotes()[0];
    EXPECT_EQ(exitNotes()[0].find('\x1b'), std::string::npos) << "no control character for the terminal";
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "nowhere"));
  ::close(reader);

  // A link to a character device is a printer port.
  std::filesystem::remove("LPT1");
  ASSERT_EQ(::symlink("/dev/null", "LPT1"), 0);
  forgetExitNotes();
  EXPECT_EQ(codeOf([] {
              printerOpen();
              printerLine("to the port");
            }),
            0);
  EXPECT_TRUE(exitNotes().empty());
}

// ---- Which printer: LETTERS_PRINTER, else the package's printer.conf, else LPT1.

TEST(PrinterConfTest, TheFileSaysItsQueueAndFontAndEachMistakeByLine) {
  struct Case {
    const char* text;
    std::optional<std::string> queue, font;
    std::vector<std::string> problems;
  };
  const Case cases[] = {
      {"", std::nullopt, std::nullopt, {}},
      {"# the office printer\n\nqueue = office-laser\r\nfont=Liberation Mono\n", "office-laser", "Liberation Mono", {}},
      {"queue = a\nqueue = b\n", "b", std::nullopt, {}},
      {"  queue   =   default  ", "default", std::nullopt, {}},
      {"colour = red\nqueue\nfont =\nqueue = a\x01z\n", std::nullopt, std::nullopt,
       {"printer.conf line 1: \"colour\" is no setting: the file takes \"queue = NAME\" and \"font = FAMILY\" lines",
        "printer.conf line 2: \"queue\" is no setting: the file takes \"queue = NAME\" and \"font = FAMILY\" lines",
        "printer.conf line 3: font needs a name after \"=\" (printable characters)",
        "printer.conf line 4: queue needs a name after \"=\" (printable characters)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    PrinterConf conf = parsePrinterConf(c.text);
    EXPECT_EQ(conf.queue, c.queue);
    EXPECT_EQ(conf.font, c.font);
    EXPECT_EQ(conf.problems, c.problems);
  }
}

TEST_F(PrinterTest, TheVariablesWinOverThePackagesFile) {
  makePackage();
  EXPECT_EQ(printerSetting().queue, "");
  EXPECT_EQ(printerSetting().font, "DejaVu Sans Mono");
  EXPECT_EQ(checkPrinterConf(), std::vector<std::string>{});
  writeFile("printer.conf", "queue = office\nfont = Liberation Mono\n");
  EXPECT_EQ(printerSetting().queue, "office");
  EXPECT_EQ(printerSetting().font, "Liberation Mono");
  ::setenv("LETTERS_PRINTER", "mine", 1);
  ::setenv("LETTERS_PRINTER_FONT", "Courier Prime", 1);
  EXPECT_EQ(printerSetting().queue, "mine");
  EXPECT_EQ(printerSetting().font, "Courier Prime");
  ::unsetenv("LETTERS_PRINTER");
  ::unsetenv("LETTERS_PRINTER_FONT");
  writeFile("printer.conf", "quue = office\n");
  EXPECT_EQ(printerSetting().queue, "");
  // --check names the line among the package's inconsistencies.
  std::FILE* out = std::tmpfile();
  EXPECT_EQ(runCommandLine({"--check"}, out, stderr), exitCheckProblems);
  std::rewind(out);
  std::string said;
  for (char line[512]; std::fgets(line, sizeof line, out) != nullptr;) said += line;
  std::fclose(out);
  EXPECT_NE(said.find("\nprinter.conf line 1: \"quue\" is no setting"), std::string::npos) << said;
}
