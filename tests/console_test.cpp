/*
 * Checks that printing runs on past column 80 and that saved screens, two at most, return newest
 * first.
 */
#include "platform/terminal/console.h"
#include "support/fixture.h"

using ConsoleTest = PackageTest;

TEST_F(ConsoleTest, PrintWrapsToTheNextRowAndKeepsColours) {
  setColours(15, 1);
  // 80 spaces fill row 22 and 79 go to row 23, leaving its column 80 untouched.
  printAt(22, 1, std::string(159, ' '));
  EXPECT_EQ(cell(23, 79).attr, makeAttr(15, 1));
  EXPECT_EQ(cell(23, 80).attr, makeAttr(7, 0));
  EXPECT_EQ(console().row, 23);
  EXPECT_EQ(console().col, 80);
}

TEST_F(ConsoleTest, ThirdSaveReplacesTheOlderScreen) {
  printAt(1, 1, "A");
  saveScreen();
  printAt(1, 1, "B");
  saveScreen();
  printAt(1, 1, "C");
  saveScreen();  // drops the screen with "A"
  printAt(1, 1, "D");
  EXPECT_EQ(savedCell(1, 1).ch, 'C');
  restoreScreen();
  EXPECT_EQ(row(1, 1, 1), "C");
  // The first restore used up "C", leaving "B".
  restoreScreen();
  EXPECT_EQ(row(1, 1, 1), "B");
  restoreScreen();  // nothing left: the screen stays
  EXPECT_EQ(row(1, 1, 1), "B");
}
