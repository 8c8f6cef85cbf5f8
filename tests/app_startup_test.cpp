/*
 * Checks start-up: init.dat becomes drives and colours, srch.dat is shared with the main program,
 * and the return level decides between the menu and an immediate end. Tests that need a package
 * call makePackage first, then alter single files before anything is read. Results are taken from
 * the global program() state, the console and the files on disk. Through runScripted, -1 means
 * that the program got as far as waiting for a key, any other value that it ended by itself.
 */
#include "app/startup.h"

#include "app/flow.h"
#include "app/program.h"
#include "platform/process/chain.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/record_file.h"
#include "support/fixture.h"

namespace {
using StartupTest = PackageTest;

// Runs the whole program on the scripted keys; the status, or -1 when it stopped waiting for
// more keys.
int runScripted() {
  try {
    return runProgram();
  } catch (const ScriptEnded&) {
    return -1;
  }
}
}  // namespace

TEST(ColourFields, ReadAsDecimalLessOne) {
  struct Case {
    std::string_view field;
    int value;
  };
  // The explicit length 2 keeps the two NULs in the field; from a plain literal the view would be
  // empty.
  for (Case c : {Case{" 8", 7}, Case{"16", 15}, Case{"01", 0}, Case{" 1", 0}, Case{"8 ", 7},
                 Case{"ab", -1}, Case{"  ", -1}, Case{std::string_view("\0\0", 2), -1}}) {
    EXPECT_EQ(colourFieldValue(c.field), c.value) << '"' << c.field << '"';
  }
}

TEST_F(StartupTest, ConfigurationTakesDrivesAndColourPairs) {
  makePackage();
  // Fields 1-9, then bytes 21-29 holding anything at all.
  using namespace std::string_literals;
  // Three letters and nine fields two characters wide fill bytes 0-20, so " 2" is one field. The s
  // suffix keeps the NULs in the tail.
  const std::string initDat = "yCD"s + "16 2 3 4 1 4 5 6 7" + "\xff\x01\x1b" "xyz\0\0#"s;
  writeFile("init.dat", initDat);
  readConfiguration();
  const Configuration& c = program().config;
  EXPECT_EQ(c.programDiskFixed, 'y');
  EXPECT_EQ(c.programDrive, 'C');
  EXPECT_EQ(c.dataDrive, 'D');
  // Index 0 only pads the array, as fields count from 1: "16" gives 15, and the fifth field, " 1",
  // gives 0.
  const int want[10] = {0, 15, 1, 2, 3, 0, 3, 4, 5, 6};
  for (int i = 1; i <= 9; ++i) EXPECT_EQ(c.colour[i], want[i]) << i;
  const ColorScheme& s = program().colours;
  EXPECT_EQ(s.normalFg, 15);
  EXPECT_EQ(s.normalBg, 1);
  EXPECT_EQ(s.highlightFg, 0);
  EXPECT_EQ(s.highlightBg, 3);
  EXPECT_EQ(readFile("init.dat"), initDat);  // only read
}

TEST_F(StartupTest, WritingTheSharedStateKeepsWhatTheMainProgramChanged) {
  makePackage();
  std::string record(80, '\0');
  // Steps of 7 give 80 different bytes, so a read at a wrong offset shows.
  for (size_t i = 0; i < 80; ++i) record[i] = static_cast<char>(i * 7 + 3);
  writeFile("A/srch.dat", record);
  readConfiguration();
  readSharedState();
  EXPECT_EQ(program().shared.keptValue1, getInt16(record, 69));
  EXPECT_EQ(program().shared.menuChoice, getInt16(record, 75));

  // Meanwhile the main program rewrites its own fields, and a second record.
  std::string changed(80, 'x');
  writeFile("A/srch.dat", changed + "second record");
  // 300 and -2 need both bytes of their fields, so a write of one byte would fail.
  program().shared = SharedState{-2, 300, 1, 3};
  writeSharedState();

  std::string want = changed;
  setInt16(want, 69, -2);
  setInt16(want, 71, 300);
  setInt16(want, 73, 1);
  setInt16(want, 75, 3);
  EXPECT_EQ(readFile("A/srch.dat"), want + "second record");
}

TEST_F(StartupTest, ReturnLevelZeroOrLessEndsAtOnceWithoutDrawing) {
  for (int level : {0, -1}) {
    PackageSettings s;
    s.returnLevel = level;
    makePackage(s);
    std::string before = readFile("A/srch.dat");
    resetConsole();
    const ScreenCells blank = console().cells;
    EXPECT_EQ(runScripted(), 0) << level;
    EXPECT_TRUE(console().cells == blank);
    EXPECT_EQ(readFile("A/srch.dat"), before);
  }
}

TEST_F(StartupTest, MissingSharedStateIsCreatedAndEndsTheProgram) {
  makePackage();
  std::filesystem::remove(dir / "A/srch.dat");
  EXPECT_EQ(runScripted(), 0);
  EXPECT_TRUE(exists("A/srch.dat"));
}

// No makePackage here: the directory must stay empty, without even the srch.dat that start-up
// otherwise creates.
TEST_F(StartupTest, WithoutInitDatNothingIsCreated) {
  testing::internal::CaptureStderr();
  EXPECT_EQ(runScripted(), exitNotAPackage);
  std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find(dir.filename().string()), std::string::npos) << err;
  EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1);
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

TEST_F(StartupTest, StartUpShowsTheMenuWithTrapsAndHelpContext) {
  makePackage();
  program().editor.anchorLine = 9;  // state of an earlier run is not kept
  EXPECT_EQ(runScripted(), -1);
  EXPECT_EQ(row(2, 32, 15), "MANAGEMENT MENU");
  EXPECT_EQ(trapState(4), TrapState::On);
  EXPECT_EQ(program().helpPage, 2);
  EXPECT_EQ(program().helpPageCount, 1);
  EXPECT_EQ(program().helpFilePath, "A:MGMT_TUT.HLP");
  EXPECT_EQ(program().editor.anchorLine, 0);
  EXPECT_EQ(program().colours.normalFg, 15);
}
