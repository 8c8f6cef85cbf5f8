// Cursor movement: the arrows at the letter's edges, scrolling at rows 3 and 18, the page
// keys' clamps, and stepping over anchor marks.
#include <string>
#include <utility>
#include <vector>

#include "support/editor_fixture.h"

namespace {
// Checks where each movement key leaves the cursor and which screen cells it redraws. Every test
// starts from a letter whose lines carry their own numbers, so the text in the window tells which
// lines it shows. Tests change the letter first, then open the editor, press keys and compare
// editor state with the screen. The parameterized suite at the end reuses this setup and writes
// anchor marks over some cells before opening.
class EditorMovementTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    for (int n = 1; n <= letterLines; ++n) setLine(n, "line " + std::to_string(n));
  }
  void expectWindowFrom(int top) {
    EXPECT_EQ(ed().topLine, top);
    for (int r = 3; r <= 18; ++r) {
      EXPECT_EQ(row(r, 5, 9), textLine("line " + std::to_string(top + r - 3)).substr(0, 9)) << r;
    }
  }
  // Text column 1 is drawn at screen column 5, hence the 4 added: column 72 must put the hardware
  // cursor at 76.
  void expectAt(int n, int column) {
    EXPECT_EQ(ed().currentLine(), n);
    EXPECT_EQ(ed().textColumn(), column);
    EXPECT_EQ(cursorAt(), std::to_string(ed().cursorRow) + "," + std::to_string(column + 4));
  }
};

TEST_F(EditorMovementTest, KeysAtTheLettersEdgesOnlyRewriteTheStatus) {
  struct Case {
    const char* name;
    int line, column;
    Key key;
  };
  for (const Case& c : {Case{"up on line 1", 1, 7, keyUp}, Case{"left at line 1 column 1", 1, 1, keyLeft},
                        Case{"down on line 150", 150, 9, keyDown},
                        Case{"right on the last cell", 150, 72, keyRight}}) {
    resetConsole();
    open();
    goTo(c.line, c.column);
    EditorState before = ed();
    // Poisoned cells read '?' until something draws over them, so the checks below can tell a
    // rewritten status from an untouched window.
    poisonScreen();
    pressOne(c.key);
    EXPECT_EQ(ed().currentLine(), before.currentLine()) << c.name;
    EXPECT_EQ(ed().cursorColumn, before.cursorColumn) << c.name;
    EXPECT_EQ(pairs(1, 65, 10), std::string(10, 'h')) << c.name;
    EXPECT_EQ(pairs(3, 1, 80) + pairs(18, 1, 80), std::string(160, '?')) << c.name;
  }
  EXPECT_EQ(beeps(), 0);
}

TEST_F(EditorMovementTest, RightAndLeftWrapBetweenColumns72And1) {
  open();
  goTo(20, 72);
  pressOne(keyRight);
  expectAt(21, 1);
  pressOne(keyLeft);
  expectAt(20, 72);
}

TEST_F(EditorMovementTest, UpOnRow3ScrollsTheWindowDownWithoutAReversedCell) {
  open();
  repeat(keyRight, 6);
  repeat(keyDown, 54);
  repeat(keyUp, 15);
  expectWindowFrom(40);
  pressOne(keyUp);
  expectWindowFrom(39);
  expectAt(39, 7);
  EXPECT_EQ(ed().cursorRow, 3);
  for (int r = 3; r <= 18; ++r) EXPECT_EQ(pairs(r, 4, 74), std::string(74, 'n')) << r;
}

// Two rights put the cursor in text column 3, which is screen column 7, the cell checked for the
// reversed attribute.
TEST_F(EditorMovementTest, DownOnRow18ScrollsWithTheCursorCellReversedUntilItMoves) {
  open();
  repeat(keyRight, 2);
  repeat(keyDown, 54);
  expectWindowFrom(40);
  pressOne(keyDown);
  expectWindowFrom(41);
  expectAt(56, 3);
  EXPECT_EQ(ed().cursorRow, 18);
  EXPECT_EQ(cell(18, 7).attr, reversedNormal());
  EXPECT_EQ(cell(18, 7).ch, 'n');
  pressOne(keyRight);
  EXPECT_EQ(cell(18, 7).attr, normal());
}

TEST_F(EditorMovementTest, PageKeysClampTheWindowAndKeepTheCursorCell) {
  open();
  repeat(keyPgDn, 9);
  repeat(keyDown, 18);
  repeat(keyRight, 4);
  expectWindowFrom(130);
  pressOne(keyPgDn);
  expectWindowFrom(135);
  expectAt(150, 5);
  EXPECT_EQ(ed().cursorRow, 18);
  poisonScreen();
  pressOne(keyPgDn);  // at the bottom already: nothing is drawn but the status
  EXPECT_EQ(pairs(10), std::string(80, '?'));
  EXPECT_EQ(pairs(1, 65, 10), std::string(10, 'h'));

  repeat(keyPgUp, 9);
  expectWindowFrom(9);
  pressOne(keyPgUp);
  expectWindowFrom(1);
  expectAt(16, 5);
  pressOne(keyPgUp);
  expectWindowFrom(1);
}

// End goes one past the last character that is not a blank, so "ends  here   " gives 11, but no
// further than column 72. An anchor mark counts as text; when the target cell itself holds one,
// the cursor steps on, from column 72 to the next line.
TEST_F(EditorMovementTest, HomeAndEndGoToTheLinesStartAndJustPastItsText) {
  const std::string a1(1, anchorMark);
  struct Case {
    const char* name;
    std::string line;  // line 5, all 73 characters
    int from;
    Key key;
    int lineAfter, column;
  };
  const Case cases[] = {
      {"End on a full line", textLine(std::string(72, 'x')), 1, keyEnd, 5, 72},
      {"End on an empty line", textLine(""), 30, keyEnd, 5, 1},
      {"End on a line ending a paragraph", textLine("ends  here   ", paragraphMark), 1, keyEnd, 5, 11},
      {"End on a page break", topOfPageLine(), 1, keyEnd, 5, 72},
      {"End after an anchor mark", textLine("ab" + a1), 1, keyEnd, 5, 4},
      {"End onto an anchor mark in column 72", textLine(std::string(71, 'x') + a1), 1, keyEnd, 6, 1},
      {"Home on a full line", textLine(std::string(72, 'x')), 72, keyHome, 5, 1},
      {"Home on an empty line", textLine(""), 9, keyHome, 5, 1},
      {"Home onto an anchor mark in column 1", textLine(a1 + "bc", paragraphMark), 3, keyHome, 5, 2},
  };
  for (const Case& c : cases) {
    program().letter.line(5) = c.line;
    resetConsole();
    open();
    goTo(5, c.from);
    pressOne(c.key);
    expectAt(c.lineAfter, c.column);
    // The blanks after the column catch a digit left over from a longer number, as when Home goes
    // from 72 to 1.
    EXPECT_EQ(row(1, 65, 11), (" L= " + std::to_string(c.lineAfter) + " C= " + std::to_string(c.column) + "  ").substr(0, 11))
        << c.name;
    EXPECT_EQ(line(5), c.line) << c.name;
    EXPECT_EQ(beeps(), 0) << c.name;
  }
}

TEST_F(EditorMovementTest, TabDoesWhatF1Does) {
  for (int insert : {0, 1}) {
    std::vector<std::string> lines;
    std::vector<int> columns;
    for (Key k : {keyF1, keyTab}) {
      // Written anew for each key, because in insert mode the run before has pushed "cd" to the
      // right.
      setLine(2, "ab cd");
      resetConsole();
      open();
      goTo(2, 3);
      if (insert) pressOne(keyIns);
      pressOne(k);
      pressOne(k);
      lines.push_back(line(2));
      columns.push_back(ed().textColumn());
    }
    EXPECT_EQ(lines[0], lines[1]) << insert;
    EXPECT_EQ(columns[0], 10) << insert;
    EXPECT_EQ(columns[1], 10) << insert;
    // Going from column 3 to 10 inserts seven blanks, which with the one already there makes
    // eight; without insert mode the text stays put.
    EXPECT_EQ(lines[1], insert ? textLine("ab        cd") : textLine("ab cd")) << insert;
  }
}

struct AnchorCase {
  const char* name;
  std::vector<std::pair<int, int>> anchors;  // line, text column
  std::vector<std::pair<Key, int>> keys;     // key, times
  int line, column;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in place of its
// raw contents.
void PrintTo(const AnchorCase& c, std::ostream* os) { *os << c.name; }

class AnchorStepTest : public EditorMovementTest, public ::testing::WithParamInterface<AnchorCase> {};

TEST_P(AnchorStepTest, CursorNeverRestsOnAnAnchorMarkButOnTheLastCell) {
  const AnchorCase& c = GetParam();
  // The mark replaces the character in that cell, so the rest of the line keeps its columns.
  for (auto [n, column] : c.anchors) program().letter.at(n, column) = anchorMark;
  open();
  for (auto [k, times] : c.keys) repeat(k, times);
  expectAt(c.line, c.column);
}

// In LeftOverTwoMarks three rights go 2, 3, 6 because 4 and 5 hold marks, and one left returns to
// 3. The names become part of the test names, so they must be unique and hold no blanks.
INSTANTIATE_TEST_SUITE_P(
    Moves, AnchorStepTest,
    ::testing::Values(
        AnchorCase{"RightStepsPast", {{2, 5}}, {{keyDown, 1}, {keyRight, 4}}, 2, 6},
        AnchorCase{"LeftStepsBefore", {{2, 5}}, {{keyDown, 1}, {keyRight, 5}, {keyLeft, 2}}, 2, 4},
        AnchorCase{"UpLandsAfter", {{2, 5}}, {{keyDown, 2}, {keyRight, 4}, {keyUp, 1}}, 2, 6},
        AnchorCase{"DownLandsAfter", {{2, 5}}, {{keyRight, 4}, {keyDown, 1}}, 2, 6},
        AnchorCase{"PgDnLandsAfter", {{15, 1}}, {{keyPgDn, 1}}, 15, 2},
        AnchorCase{"LeftOverColumn1GoesToTheLineAbove", {{5, 1}}, {{keyDown, 4}, {keyLeft, 1}}, 4, 72},
        AnchorCase{"LeftOverColumn1OfLine1Stays", {{1, 1}}, {{keyLeft, 2}}, 1, 2},
        AnchorCase{"LeftOverTwoMarks", {{3, 4}, {3, 5}}, {{keyDown, 2}, {keyRight, 3}, {keyLeft, 1}}, 3, 3},
        AnchorCase{"RightOverColumn72WrapsToTheNextLine", {{10, 72}}, {{keyDown, 9}, {keyRight, 71}}, 11, 1},
        AnchorCase{"LeftOverColumn72OfTheLineAbove", {{10, 72}}, {{keyDown, 10}, {keyLeft, 1}}, 10, 71},
        AnchorCase{"LastCellOfTheLetterRestsOnTheMark", {{150, 72}}, {{keyDown, 149}, {keyRight, 72}}, 150, 72}),
    [](const ::testing::TestParamInfo<AnchorCase>& info) { return std::string(info.param.name); });
}  // namespace
