// The main menu and the ways out of the real program, in a real terminal.
#include <cstdlib>
#include <fstream>

#include "platform/files/record_file.h"
#include "support/e2e.h"
#include "support/fixture.h"

namespace {
using AppEndToEnd = PackageTest;

// The count is of copies, not bytes: 15 times "═" fills 15 columns but takes 45 bytes. A count of
// zero or less gives an empty string.
std::string repeat(std::string_view s, int n) {
  std::string out;
  for (int i = 0; i < n; ++i) out += s;
  return out;
}

// The menu screen as the terminal shows it: the frames' code page 437 characters as their
// Unicode box-drawing glyphs.
std::vector<std::string> expectedMenu() {
  // Every row built here must fill 80 columns. A side row of the menu box is 15 + 1 + 46 + 1 + 17.
  const std::string h = "═", v = "║", sp15(15, ' ');
  std::string side = sp15 + v + std::string(46, ' ') + v + std::string(17, ' ');
  // The text must be plain ASCII of at most 43 characters, because its size in bytes is used as
  // its width. The first item has 30, so 13 blanks follow it.
  auto item = [&](std::string_view text) {
    return sp15 + v + "   " + std::string(text) + std::string(43 - text.size(), ' ') + v +
           std::string(17, ' ');
  };
  // The lower box is wider: 10 + 1 + 56 + 1 + 12 columns.
  std::string hintSide = std::string(10, ' ') + v + std::string(56, ' ') + v + std::string(12, ' ');
  // Index 0 is the screen's first row. Rows that are not filled in below are expected to be blank.
  std::vector<std::string> rows(25, std::string(80, ' '));
  rows[1] = sp15 + "╔" + repeat(h, 15) + "MANAGEMENT MENU" + repeat(h, 16) + "╗" + std::string(17, ' ');
  rows[2] = rows[4] = rows[6] = rows[8] = side;
  rows[3] = item("1. Select Standard Form/Letter");
  rows[5] = item("2. Select Personal Form/Letter");
  rows[7] = item("3. Create a New Form/Letter");
  rows[9] = sp15 + "╚" + repeat(h, 46) + "╝" + std::string(17, ' ');
  rows[10] = std::string(10, ' ') + "╔" + repeat(h, 56) + "╗" + std::string(12, ' ');
  // The prompt's 47 characters with 3 blanks before and 6 after fill the 56 columns inside.
  rows[11] = std::string(10, ' ') + v + "   " + "Type the number of your choice and press Enter:" +
             std::string(6, ' ') + v + std::string(12, ' ');
  rows[12] = std::string(10, ' ') + v + std::string(14, ' ') + "F2 : HELP         Esc : Back Up" +
             std::string(11, ' ') + v + std::string(12, ' ');
  rows[13] = std::string(10, ' ') + "╚" + repeat(h, 56) + "╝" + std::string(12, ' ');
  return rows;
}
}  // namespace

TEST_F(AppEndToEnd, MainMenuCellByCell) {
  SKIP_WITHOUT_E2E();
  makePackage();
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("Esc : Back Up"));
  std::vector<std::string> want = expectedMenu();
  std::vector<std::string> screen = run.screen();
  ASSERT_EQ(screen.size(), 25u);
  for (size_t r = 0; r < 25; ++r) EXPECT_EQ(screen[r], want[r]) << "row " << r + 1;

  // Written cells: frames black, title and items yellow, prompt and hint grey, all on blue.
  std::vector<std::vector<E2eCell>> cells = run.cells();
  // Takes rows and columns counted from 1. It refers to cells rather than copying them, so after
  // the second reading below it gives the new colours.
  auto colours = [&](int r, int c) { return std::pair{cells[r - 1][c - 1].fg, cells[r - 1][c - 1].bg}; };
  // Corners and edges of both boxes; the lower one runs from column 11 to column 68.
  for (auto [r, c] : {std::pair{2, 16}, {2, 63}, {5, 16}, {10, 40}, {11, 11}, {14, 68}}) {
    EXPECT_EQ(colours(r, c), std::pair(0, 1)) << r << "," << c;
  }
  // The title's first letter, the first item's first character and the third item's last one.
  for (auto [r, c] : {std::pair{2, 32}, {4, 20}, {8, 46}}) EXPECT_EQ(colours(r, c), std::pair(14, 1)) << r << "," << c;
  for (auto [r, c] : {std::pair{12, 15}, {13, 26}, {13, 56}}) EXPECT_EQ(colours(r, c), std::pair(7, 1)) << r << "," << c;

  run.text("2");
  ASSERT_TRUE(run.waitForText("Enter: 2"));
  cells = run.cells();
  // The chosen item and the typed digit at column 63 swap to blue on yellow, while the first item
  // keeps its colours.
  EXPECT_EQ(colours(6, 20), std::pair(1, 14));
  EXPECT_EQ(colours(12, 63), std::pair(1, 14));
  EXPECT_EQ(colours(4, 20), std::pair(14, 1));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForExit().has_value());
}

TEST_F(AppEndToEnd, EscLeavesThroughTheProgramDrivesMainProgram) {
  SKIP_WITHOUT_E2E();
  makePackage();
  // This main program says where it ran and ends with a status of its own.
  writeFile("A/mainhub", "#!/bin/sh\npwd > chained-from-A\nexit 7\n");
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("Esc : Back Up"));
  run.text("3");
  ASSERT_TRUE(run.waitForText("Enter: 3"));
  run.keys({"Escape"});
  // The main program's own status becomes the status of the whole run.
  EXPECT_EQ(run.waitForExit(), 7);
  EXPECT_TRUE(exists("chained-from-A"));
  // The choice is handed over in this file: the typed 3 is read back at 75.
  std::string srch = readFile("A/srch.dat");
  ASSERT_EQ(srch.size(), 80u);
  EXPECT_EQ(getInt16(srch, 73), 1);
  EXPECT_EQ(getInt16(srch, 75), 3);
}

// The demo package: letters and the stand-in main program hand control back and forth.
TEST_F(AppEndToEnd, DemoPackageGoesToTheMainProgramAndBack) {
  SKIP_WITHOUT_E2E();
  const char* fromEnvironment = std::getenv("LETTERS_SOURCE");
  std::filesystem::path source = fromEnvironment != nullptr
                                     ? std::filesystem::path(fromEnvironment)
                                     : std::filesystem::path(__FILE__).parent_path().parent_path();
  std::string command =
      "sh '" + (source / "scripts/demo-package.sh").string() + "' '" + dir.string() + "' >/dev/null";
  // The package must be made before the program starts in it. The quotes keep paths with blanks
  // whole.
  ASSERT_EQ(std::system(command.c_str()), 0);
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.text("2");
  ASSERT_TRUE(run.waitForText("Enter: 2"));
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("menuChoice  = 2"));
  EXPECT_TRUE(run.waitForText("returnLevel = 1"));
  run.text("1");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  // F4 leaves with level 0 where Escape gave 1. Nothing was chosen on this visit, and the choice
  // reads 1 rather than the 2 of the visit before.
  run.keys({"F4"});
  ASSERT_TRUE(run.waitForText("returnLevel = 0"));
  EXPECT_TRUE(run.waitForText("menuChoice  = 1"));
  run.text("q");
  run.keys({"Enter"});
  EXPECT_EQ(run.waitForExit(), 0);
}
