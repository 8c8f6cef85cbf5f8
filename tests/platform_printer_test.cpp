// The printer: LPT1 in the package directory, appended to per job, and the codes of a
// printer that is missing, full, absent or stuck.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>

#include "platform/errors.h"
#include "platform/keyboard.h"
#include "platform/printer.h"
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
