#include "errors/error_handler.h"

#include <cerrno>

#include "app/flow.h"
#include "app/frame.h"
#include "app/program.h"
#include "app/startup.h"
#include "platform/process/chain.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/record_file.h"
#include "support/fixture.h"

namespace {
class ErrorBoxTest : public PackageTest {
 protected:
  // A package whose configuration and shared state are read, with the main menu's boxes on
  // the screen under the error box.
  void SetUp() override {
    PackageTest::SetUp();
    makePackage();
    readConfiguration();
    readSharedState();
    drawMenuBox();
    under = console().cells;
  }

  // reasonRow: what row 24 must hold in the box's colours; empty for the screen underneath.
  void expectBox(const std::string (&lines)[3], const std::string& reasonRow = "") {
    const std::string answer = "Press ENTER to retry or Esc to return to MAIN MENU";
    std::string bottom = boxLine(boxBottomLeft, 52, boxBottomRight);
    bottom.replace(2, answer.size(), answer);
    EXPECT_EQ(row(18, 14, 54), boxLine(boxTopLeft, 52, boxTopRight));
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(row(19 + i, 14, 54), std::string(1, boxVertical) + lines[i] + boxVertical);
    }
    EXPECT_EQ(row(22, 14, 54), bottom);
    for (int r = 1; r <= 25; ++r) {
      for (int c = 1; c <= 80; ++c) {
        bool inBox = (r >= 18 && r <= 22 && c >= 14 && c <= 67) || (r == 24 && !reasonRow.empty());
        if (r == 24 && !reasonRow.empty()) {
          ASSERT_EQ(cell(r, c).ch, static_cast<uint8_t>(reasonRow[static_cast<size_t>(c - 1)])) << c;
        }
        if (inBox) {
          ASSERT_EQ(cell(r, c).attr, attr(15, 1)) << r << "," << c;
        } else {
          ASSERT_EQ(cell(r, c), under[static_cast<size_t>(cellIndex(r, c))]) << r << "," << c;
        }
      }
    }
  }

  ScreenCells under{};
};

const std::string blank52(52, ' ');
}  // namespace

TEST_F(ErrorBoxTest, EachKindShowsItsTextAndIgnoresEveryOtherKey) {
  struct Kind {
    std::vector<int> codes;
    std::string lines[3];
  };
  const Kind kinds[] = {
      {{24, 25, 27, 57, 68},
       {" Your printer is off or not ready to print. Correct ",
        " the error and try again.                           ", blank52}},
      {{61},
       {" There is no more room on your floppy disk. Exit    ",
        " your Tarvelmoric program and try this function     ",
        " again with a new, blank disk.                      "}},
      {{70, 71, 72},
       {" There is an error reading your floppy disk. Check  ",
        " your disk and try this function again.             ", blank52}},
      {{53},
       {" The program cannot find a file on your disk. Be    ",
        " sure the correct disk is in the drive and try this ",
        " function again.                                    "}},
  };
  int trapped = 0;
  for (const Kind& kind : kinds) {
    for (int code : kind.codes) {
      console().cells = under;
      console().savedCount = 0;
      device().beeps = 0;
      // F4 and F10 would leave or stop something; in the box they are plain keys.
      attachTrap(4, [&] { ++trapped; });
      attachTrap(10, [&] { ++trapped; });
      setTrap(4, TrapState::On);
      setTrap(10, TrapState::On);
      type({keyBackspace, 'a', keyF1, keyLeft, keyF4, keyF10, keyPgDn, ' '});
      EXPECT_THROW(handleError(code, 100), ScriptEnded) << code;
      expectBox(kind.lines);
      EXPECT_EQ(beeps(), 2) << code;
      EXPECT_EQ(console().savedCount, 1);
      EXPECT_FALSE(console().cursorVisible);
    }
  }
  EXPECT_EQ(trapped, 0);
}

TEST_F(ErrorBoxTest, APrinterRefusalsReasonStandsUnderTheLegendWhileTheBoxStands) {
  const std::string printerLines[3] = {" Your printer is off or not ready to print. Correct ",
                                       " the error and try again.                           ", blank52};
  auto padded = [](std::string s) {
    s.resize(80, ' ');
    return s;
  };
  struct Case {
    const char* name;
    std::string reason;
    std::string row;  // row 24, in the PC character set
  };
  const Case cases[] = {
      {"the server's words", "queue \"a4\" is stopped: Paper jam", padded(" Printer: queue \"a4\" is stopped: Paper jam")},
      {"cut to the screen", std::string(100, 'x'), " Printer: " + std::string(66, 'x') + "...  "},
      {"other characters in the PC set", "K\xC3\xB6ln \xE2\x98\x83", padded(" Printer: K\x94ln ?")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    console().cells = under;
    console().savedCount = 0;
    setFailureReason(c.reason);
    type({'a'});
    EXPECT_THROW(handleError(errDeviceUnavailable, 100), ScriptEnded);
    expectBox(printerLines, c.row);
  }
  // Enter gives back the row with the rest of the screen.
  console().cells = under;
  console().savedCount = 0;
  setFailureReason("queue \"a4\" is stopped");
  type({keyEnter});
  EXPECT_THROW(handleError(errDeviceUnavailable, 100), RestartRequested);
  EXPECT_TRUE(console().cells == under);
  // A reason is the printer's: a disk failure shows none, and a reason is shown once.
  console().cells = under;
  console().savedCount = 0;
  setFailureReason("left over");
  type({'a'});
  EXPECT_THROW(handleError(errDiskFull, 100), ScriptEnded);
  EXPECT_EQ(takeFailureReason(), "");
  EXPECT_EQ(cell(24, 1), under[static_cast<size_t>(cellIndex(24, 1))]);
}

TEST_F(ErrorBoxTest, EnterGivesTheScreenBackWritesTheStateAndRestarts) {
  writeFile("A/srch.dat", srchDatRecord(3));
  readSharedState();
  program().shared.menuChoice = 2;
  type({'x', keyEnter});
  EXPECT_THROW(handleError(61, 100), RestartRequested);
  EXPECT_TRUE(console().cells == under);
  std::string srch = readFile("A/srch.dat");
  EXPECT_EQ(getInt16(srch, 73), 3);  // unchanged by the retry
  EXPECT_EQ(getInt16(srch, 75), 2);
}

TEST_F(ErrorBoxTest, EscReturnsToTheMainMenuOverTheBox) {
  type({keyEsc});
  try {
    handleError(53, 100);
    ADD_FAILURE() << "no chain";
  } catch (const ChainedAway& e) {
    EXPECT_EQ(e.program, hostPathOf("mainhub"));
  }
  EXPECT_EQ(row(25, 27, 28), "Returning to MAIN MENU . . .");
  EXPECT_EQ(row(18, 14, 1), std::string(1, boxTopLeft));  // the box stays visible
  EXPECT_EQ(getInt16(readFile("A/srch.dat"), 73), 0);
}

TEST_F(ErrorBoxTest, UnlistedCodeIsReportedOnScreenAndOnStandardError) {
  struct Case {
    int code, place;
    std::string report;
  };
  for (const Case& c : {Case{5, 120, "Error = 5    Error line = 120 "},
                        Case{64, -3, "Error = 64    Error line =-3 "}}) {
    console().cells = under;
    setColours(4, 2);
    printAt(9, 30, "abc");  // the report starts on the next line
    testing::internal::CaptureStderr();
    try {
      handleError(c.code, c.place);
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, exitUnlistedError);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_EQ(row(10, 1, static_cast<int>(c.report.size())), c.report);
    EXPECT_EQ(cell(10, 1).attr, attr(4, 2));
    for (int c = 14; c <= 67; ++c) ASSERT_EQ(cell(18, c), under[static_cast<size_t>(cellIndex(18, c))]);
    EXPECT_NE(err.find(c.report), std::string::npos) << err;
    EXPECT_EQ(console().savedCount, 0);
  }
}

// Whole runs of the program: the failure arises in a screen, the dispatcher hands it to the box.
using ErrorRunTest = PackageTest;

TEST_F(ErrorRunTest, RetryFromTheBoxShowsTheMenuAgain) {
  makePackage();
  // Count the file operations up to the menu, then fail the put of the shared state that
  // backing up with Esc makes.
  try {
    runProgram();
  } catch (const ScriptEnded&) {
  }
  long toMenu = fileFaults().operations;
  fileFaults() = FileFaults{toMenu + 3, ENOSPC};
  resetProgram();
  resetConsole();
  type({'2', keyEsc, keyEnter});
  EXPECT_THROW(runProgram(), ScriptEnded);
  EXPECT_EQ(row(2, 32, 15), "MANAGEMENT MENU");
  EXPECT_EQ(row(12, 63, 1), " ");  // a fresh menu: no choice typed
  EXPECT_EQ(cell(4, 20).attr, attr(14, 1));
  EXPECT_EQ(row(18, 14, 1), " ");
  EXPECT_EQ(trapState(4), TrapState::On);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(getInt16(readFile("A/srch.dat"), 75), 2);  // written by the retry
}

// A program drive that is not a drive at all: every write of the shared state fails too, and
// the user still gets out.
TEST_F(ErrorRunTest, FailuresOfTheWayOutEndTheProgram) {
  struct Case {
    std::initializer_list<Key> keys;
    int boxes;
  };
  // Enter retries from start-up, which fails again at the same drive and shows the box anew;
  // the shared state it never read is not written.
  for (const Case& c : {Case{{keyEnter, keyEsc, keyEsc}, 3}, Case{{keyEsc, keyEsc}, 2}}) {
    PackageSettings s;
    s.programDrive = '.';
    makePackage(s);
    resetConsole();
    device().beeps = 0;
    type(c.keys);
    testing::internal::CaptureStderr();
    try {
      runProgram();
      ADD_FAILURE() << "no exit";
    } catch (const ProgramExit& e) {
      EXPECT_EQ(e.status, exitHandlerFailed);
    }
    std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Error = 71 "), std::string::npos) << err;
    EXPECT_EQ(beeps(), 2 * c.boxes);
  }
}

// The F4 way out has already set returnLevel to 0 when its chain fails; the retry writes back
// the level read at start-up, so the restarted program shows its menu instead of ending.
TEST_F(ErrorRunTest, RetryAfterAFailedReturnKeepsTheReturnLevelReadAtStartUp) {
  makePackage();
  std::filesystem::remove(dir / "mainhub");
  type({'2', keyF4, keyEnter});
  EXPECT_THROW(runProgram(), ScriptEnded);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(getInt16(readFile("A/srch.dat"), 73), 1);
  EXPECT_EQ(row(2, 32, 15), "MANAGEMENT MENU");
  EXPECT_EQ(trapState(4), TrapState::On);
}

// A failure at any file operation of start-up, then Enter: the retry never writes values it
// did not read over those of the main program.
TEST_F(ErrorRunTest, RetryAfterAFailedStartUpLeavesTheSharedStateAsItWas) {
  makePackage();
  std::string state = srchDatRecord(1);
  setInt16(state, 69, 7);
  setInt16(state, 71, -9);
  writeFile("A/srch.dat", state);
  try {
    runProgram();
  } catch (const ScriptEnded&) {
  }
  const long toMenu = fileFaults().operations;
  ASSERT_GT(toMenu, 0);
  for (long n = 1; n <= toMenu; ++n) {
    resetProgram();
    resetConsole();
    resetTraps();
    device() = Device{};
    fileFaults() = FileFaults{n, EIO};
    type({keyEnter});
    EXPECT_THROW(runProgram(), ScriptEnded) << "operation " << n;
    EXPECT_EQ(readFile("A/srch.dat"), state) << "operation " << n;
    EXPECT_EQ(row(2, 32, 15), "MANAGEMENT MENU") << "operation " << n;
  }
}
