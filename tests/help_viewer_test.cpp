// The help window: the page of the help file over the main menu, the cascade of frames of a
// longer run, long and missing files.
#include <string>

#include "app/flow.h"
#include "app/program.h"
#include "help/help.h"
#include "help/help_viewer.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "support/fixture.h"

namespace {

constexpr const char* helpPath = "A:MGMT_TUT.HLP";
constexpr const char* helpHostFile = "A/MGMT_TUT.HLP";

// A help file of the given size whose bytes differ from row to row.
std::string helpFile(size_t size) {
  std::string s(size, ' ');
  for (size_t i = 0; i < size; ++i) s[i] = static_cast<char>(33 + (i * 7 + i / 50) % 90);
  return s;
}

// The screen under the window: every cell different from its neighbours, in varied colours.
void fillScreen() {
  for (int r = 1; r <= screenRows; ++r)
    for (int c = 1; c <= screenColumns; ++c)
      putCell(r, c, static_cast<uint8_t>('a' + (r * 7 + c) % 26), makeAttr(r % 16, c % 8));
}

class HelpTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    makePackage();
    resetHelpViewer();
    program().helpFilePath = helpPath;
  }

  // Runs the program from start-up with these keys until it waits for more.
  void runProgramWith(std::initializer_list<Key> keys) {
    resetConsole();
    device() = Device{};
    resetTraps();
    resetProgram();
    resetHelpViewer();
    type(keys);
    try {
      runProgram();
      ADD_FAILURE() << "the program ended";
    } catch (const ScriptEnded&) {
    }
  }

  // showHelp() until it waits for a key the script does not hold.
  void showHelpUntilWaiting() {
    try {
      showHelp();
      ADD_FAILURE() << "the window did not wait";
    } catch (const ScriptEnded&) {
    }
  }

  // Rows 0-14 of file page `page` must fill the text area of frame k.
  void expectPage(const std::string& file, int page, int k) {
    for (int r = 0; r < 15; ++r) {
      size_t start = static_cast<size_t>((page - 1) * 750 + r * 50);
      std::string want = start < file.size() ? file.substr(start, 50) : "";
      want.resize(50, ' ');
      EXPECT_EQ(row(k + 2 + r, k + 3, 50), want) << "text row " << r;
      EXPECT_EQ(cell(k + 2 + r, k + 3).attr, attr(15, 0));
    }
  }

  void expectFrontFrame(int k) {
    EXPECT_EQ(cell(k + 1, k + 2).ch, 201);
    EXPECT_EQ(cell(k + 1, k + 2).attr, attr(3, 0));
    EXPECT_EQ(row(k + 1, k + 37, 11), "Help Page " + std::string(1, static_cast<char>('0' + k)));
    EXPECT_EQ(cell(k + 1, k + 53).ch, 187);
    EXPECT_EQ(cell(k + 9, k + 2).ch, 186);
    EXPECT_EQ(row(k + 17, k + 5, 45), "Use PgUp & PgDn to scroll - Press ESC to exit");
    EXPECT_EQ(cell(k + 17, k + 53).ch, 188);
  }
};

TEST_F(HelpTest, MainMenuShowsPageTwoAndGivesTheMenuBackExactly) {
  std::string file = helpFile(1500);
  writeFile(helpHostFile, file);

  runProgramWith({'2'});
  ScreenCells menu = console().cells;
  ASSERT_EQ(cellAt(12, 63).ch, '2') << "the menu echoes the digit";

  runProgramWith({'2', keyF2, keyPgUp, keyPgDn});
  expectFrontFrame(1);
  expectPage(file, 2, 1);
  EXPECT_EQ(beeps(), 0) << "PgUp and PgDn are ignored on a one-page run";
  EXPECT_FALSE(console().cursorVisible);
  EXPECT_EQ(cell(20, 1), menu[cellIndex(20, 1)]);
  EXPECT_EQ(cell(2, 55), menu[cellIndex(2, 55)]);

  runProgramWith({'2', keyF2, keyPgDn, keyEsc});
  EXPECT_TRUE(console().cells == menu);
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(console().savedCount, 0);
}

TEST_F(HelpTest, ShortFileShowsBlanksPastItsEnd) {
  std::string file = helpFile(1000);
  file[760] = '\0';
  file[770] = '\r';
  file[771] = '\n';
  writeFile(helpHostFile, file);
  program().helpPage = 2;
  program().helpPageCount = 1;
  fillScreen();
  showHelpUntilWaiting();
  std::string shown = file;
  shown[760] = ' ';  // a zero byte shows as a blank; line ends show as their characters
  expectPage(shown, 2, 1);
  EXPECT_EQ(row(8, 4, 50), std::string(50, ' '));

  // The text is read once: a changed file under the same name shows the text already held.
  type({keyEsc});
  showHelp();
  writeFile(helpHostFile, std::string(1500, 'z'));
  showHelpUntilWaiting();
  expectPage(shown, 2, 1);
}

TEST_F(HelpTest, TwoPageRunCascadesAndPages) {
  std::string file = helpFile(1500);
  writeFile(helpHostFile, file);
  fillScreen();
  ScreenCells under = console().cells;
  saveScreen();

  openHelp(helpPath, 1, 2);
  expectFrontFrame(1);
  expectPage(file, 1, 1);
  // Frame 2 lies behind: only its right column and bottom line show.
  EXPECT_EQ(cell(3, 55).ch, 187);
  for (int r = 4; r <= 18; ++r) EXPECT_EQ(cell(r, 55).ch, 186) << r;
  EXPECT_EQ(cell(19, 4).ch, 200);
  EXPECT_EQ(row(19, 5, 50), std::string(50, static_cast<char>(205)));
  EXPECT_EQ(cell(19, 55).ch, 188);
  EXPECT_EQ(cell(1, 3), under[cellIndex(1, 3)]);
  EXPECT_EQ(cell(20, 4), under[cellIndex(20, 4)]);

  turnPage(+1);
  expectFrontFrame(2);
  expectPage(file, 2, 2);
  // Frame 1's top line and left column are the screen again.
  for (int c = 3; c <= 54; ++c) EXPECT_EQ(cell(2, c), under[cellIndex(2, c)]) << c;
  for (int r = 2; r <= 18; ++r) EXPECT_EQ(cell(r, 3), under[cellIndex(r, 3)]) << r;

  turnPage(-1);
  expectFrontFrame(1);
  expectPage(file, 1, 1);
  // Frame 2 is a plain frame again: its header and footer are gone.
  EXPECT_EQ(row(19, 5, 50), std::string(50, static_cast<char>(205)));
  EXPECT_EQ(cell(3, 55).ch, 187);

  // From the keys: PgUp on the first page and PgDn on the last are ignored.
  restoreScreen();
  program().helpPage = 1;
  program().helpPageCount = 2;
  type({keyPgUp, keyPgDn, keyPgDn});
  showHelpUntilWaiting();
  expectFrontFrame(2);
  expectPage(file, 2, 2);
  EXPECT_EQ(cell(4, 5).ch, static_cast<uint8_t>(file[750])) << "no third frame";
}

TEST_F(HelpTest, LongFileHoldsItsFirst18432Bytes) {
  std::string file = helpFile(40000);
  writeFile(helpHostFile, file);
  saveScreen();
  openHelp(helpPath, 24, 3);
  expectPage(file, 24, 1);
  turnPage(+1);
  expectPage(file.substr(0, 18432), 25, 2);  // 432 bytes, then blanks
  turnPage(+1);
  expectPage("", 26, 3);
  EXPECT_EQ(std::string(helpViewer().text.begin(), helpViewer().text.end()), file.substr(0, 18432));
}

TEST_F(HelpTest, MissingFileDrawsNothingAndIsNotCreated) {
  program().helpPage = 2;
  program().helpPageCount = 2;
  fillScreen();
  ScreenCells before = console().cells;
  type({keyPgDn, keyPgUp});
  showHelpUntilWaiting();
  EXPECT_TRUE(console().cells == before);
  EXPECT_FALSE(console().cursorVisible);

  resetConsole();
  fillScreen();
  type({keyPgDn, keyEsc});
  showHelp();
  EXPECT_TRUE(console().cells == before);
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(console().savedCount, 0);
  EXPECT_FALSE(exists(helpHostFile));

  // A later F2 reads the file once it is there.
  std::string file = helpFile(1500);
  writeFile(helpHostFile, file);
  showHelpUntilWaiting();
  expectPage(file, 2, 1);
}

TEST_F(HelpTest, ScreensWithoutHelpOnlyBeep) {
  program().helpPage = 0;
  writeFile(helpHostFile, helpFile(1500));
  fillScreen();
  ScreenCells before = console().cells;
  showHelp();
  EXPECT_EQ(beeps(), 1);
  EXPECT_TRUE(console().cells == before);
  EXPECT_EQ(console().savedCount, 0);
}

}  // namespace
