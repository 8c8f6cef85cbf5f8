// The editor's screen: title bar, frame, legend, window rows, status and the hardware cursor,
// and which cells a one-cell move writes.
#include <string>

#include "support/editor_fixture.h"

namespace {
using EditorScreenTest = EditorTest;

// A row of `length` cells from column `from`, with texts laid over it.
struct RowPicture {
  // The two strings run in parallel, one character and one colour letter per cell, so index 0 of
  // both is the first cell of the row and their lengths must stay equal.
  std::string chars, pairs;
  RowPicture(int length, char ch, char pair) : chars(static_cast<size_t>(length), ch), pairs(static_cast<size_t>(length), pair) {}
  // Overwrites cells in place, so a later call wins where two texts overlap. The offset counts
  // from 0, and the text must end inside the row: one that ran past the end would lengthen both
  // strings and the comparison with the screen would fail.
  RowPicture& put(int offset, std::string_view text, char pair) {
    chars.replace(static_cast<size_t>(offset), text.size(), text);
    pairs.replace(static_cast<size_t>(offset), text.size(), std::string(text.size(), pair));
    return *this;
  }
};

// The three ruled rows are compared over all 80 columns, the rows between them only at their
// sides. The inside of rows 20 to 23 is left to the legend's test.
TEST_F(EditorScreenTest, FrameCellByCell) {
  open();
  const std::string edge(2, ' ');
  const char h = static_cast<char>(205), v = static_cast<char>(186);
  // 2 + 1 + 74 + 1 + 2 = 80 cells, which puts the corners in columns 3 and 78.
  auto ruled = [&](char left, char right) { return edge + left + std::string(74, h) + right + edge; };
  EXPECT_EQ(row(2), ruled(static_cast<char>(201), static_cast<char>(187)));
  EXPECT_EQ(row(19), ruled(static_cast<char>(204), static_cast<char>(185)));
  EXPECT_EQ(row(24), ruled(static_cast<char>(200), static_cast<char>(188)));
  const std::string framePairs = "nn" + std::string(76, 'f') + "nn";
  for (int r : {2, 19, 24}) EXPECT_EQ(pairs(r), framePairs) << r;
  for (int r = 3; r <= 23; ++r) {
    if (r == 19) continue;
    EXPECT_EQ(row(r, 1, 3), "  " + std::string(1, v)) << r;
    EXPECT_EQ(row(r, 78), std::string(1, v) + "  ") << r;
    EXPECT_EQ(pairs(r, 1, 3), "nnf") << r;
    EXPECT_EQ(pairs(r, 78), "fnn") << r;
  }
  for (int r = 3; r <= 18; ++r) EXPECT_EQ(pairs(r, 4, 74), std::string(74, 'n')) << r;
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(pairs(25), std::string(80, 'n'));
  EXPECT_EQ(trapState(4), TrapState::Off);
}

TEST_F(EditorScreenTest, FrameIsColour7WhenTheNormalBackgroundIsBlack) {
  program().colours = ColorScheme{15, 0, 0, 3};
  open();
  // A corner and a cell of the right side stand for the whole frame.
  EXPECT_EQ(cell(2, 3).attr, attr(7, 0));
  EXPECT_EQ(cell(10, 78).attr, attr(7, 0));
}

TEST_F(EditorScreenTest, LegendCellByCell) {
  open();
  std::vector<RowPicture> legend(4, RowPicture(74, ' ', 'h'));  // columns 4-77 of rows 20-23
  // Takes screen positions counted from 1 and turns them into indexes: row 20, column 28 becomes
  // legend[0], offset 24.
  auto at = [&](int r, int col, std::string_view text, char pair) { legend[static_cast<size_t>(r - 20)].put(col - 4, text, pair); };
  at(20, 6, " F1 -TAB", 'h');
  at(20, 28, "F2 -CENTER LINE", 'h');
  at(20, 55, "F3 -SET/RESET TOP", 'h');
  at(21, 6, " F4 -SET TABS", 'h');
  at(21, 28, "F5 -REFORMAT, LEFT", 'h');
  at(21, 55, "F6 -REFORMAT, BOTH   ", 'h');
  at(22, 6, " F7 -DEL TO END", 'h');
  at(22, 28, "F8 -SAVE & EXIT", 'h');
  at(22, 54, "Esc -NO CHANGES, EXIT", 'h');
  at(23, 18, " Ins -INSERT     Del -DELETE", 'h');
  // The key names go on after the labels, because they recolour cells the labels have already
  // filled. " F2 " from column 27 covers the "F2" at column 28 and one blank on each side. PgUp
  // and PgDn have no label, so this list alone supplies their text.
  for (auto [r, col, key] : {std::tuple{20, 6, " F1 "}, {20, 27, " F2 "}, {20, 54, " F3 "}, {21, 6, " F4 "},
                             {21, 27, " F5 "}, {21, 54, " F6 "}, {22, 6, " F7 "}, {22, 27, " F8 "},
                             {22, 53, " Esc "}, {23, 18, " Ins "}, {23, 34, " Del "}, {23, 49, "PgUp"},
                             {23, 58, "PgDn"}}) {
    at(r, col, key, 'r');
  }
  for (int r = 20; r <= 23; ++r) {
    EXPECT_EQ(row(r, 4, 74), legend[static_cast<size_t>(r - 20)].chars) << r;
    EXPECT_EQ(pairs(r, 4, 74), legend[static_cast<size_t>(r - 20)].pairs) << r;
  }
}

TEST_F(EditorScreenTest, TitleIsCentredWithoutTrailingBlanks) {
  struct Case {
    std::string title;
    int column;
    std::string shown;
  };
  // The expected columns fit (80 - length) / 2 rounded down, trailing blanks not counted: 3
  // letters give 77 / 2 = 38, and 50 letters give 15.
  for (const Case& c : {Case{"AB C", 38, "AB C"}, Case{std::string(50, 'T'), 15, std::string(50, 'T')},
                        Case{"X", 39, "X"}, Case{"XY", 39, "XY"}, Case{"XYZ", 38, "XYZ"}}) {
    resetConsole();
    // The letter's title is held padded to 50 characters, so centring has to measure the text
    // without its padding.
    program().letterTitle = c.title + std::string(50 - c.title.size(), ' ');
    open();
    std::string bar = " PAGE 1" + std::string(73, ' ');
    bar.replace(static_cast<size_t>(c.column - 1), c.shown.size(), c.shown);
    // Only columns 1 to 64 are compared, since the status begins in column 65. The longest title,
    // 50 letters from column 15, ends exactly at column 64.
    EXPECT_EQ(row(1, 1, 64), bar.substr(0, 64)) << c.title;
    EXPECT_EQ(pairs(1), std::string(80, 'h')) << c.title;
  }
  program().letterTitle = std::string(50, ' ');  // a blank title shows nothing
  open();
  EXPECT_EQ(row(1, 1, 64), " PAGE 1" + std::string(57, ' '));
}

// Letter line n stands on row n + 2 and text column c in screen column c + 4, so the text fills
// columns 5 to 76 and the paragraph mark has column 77.
TEST_F(EditorScreenTest, EntryShowsLines1To16StatusAndBlockCursor) {
  // One line more than the window's 16, so the letter goes on below what is shown.
  for (int n = 1; n <= 17; ++n) setLine(n, "line " + std::to_string(n));
  setLine(2, "ends a paragraph", paragraphMark);
  program().letter.line(3) = topOfPageLine();
  setLine(4, "an " + std::string(1, anchorMark) + " anchor");
  open();
  EXPECT_EQ(row(3, 4, 74), " " + textLine("line 1").substr(0, 72) + " ");
  EXPECT_EQ(row(4, 77, 1), std::string(1, paragraphGlyph));
  EXPECT_EQ(row(5, 5, 73), std::string(72, ruleCharacter) + " ");  // the "-" mark is not shown
  EXPECT_EQ(cell(6, 8).ch, anchorMark);
  EXPECT_EQ(row(18, 5, 7), "line 16");
  EXPECT_EQ(row(1, 65, 16), " L= 1 C= 1      ");
  EXPECT_EQ(pairs(1, 65, 10), std::string(10, 'h'));
  EXPECT_EQ(cursorAt(), "3,5");
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(console().startLine, 1);
  EXPECT_EQ(console().stopLine, 13);
}

TEST_F(EditorScreenTest, ShorterStatusBlanksWhatTheLongerOneUsed) {
  open();
  // Column 10 makes the status 11 cells long. Going back to column 9 makes it 10, and a 0 left
  // standing would turn the 9 into 90.
  repeat(keyRight, 9);
  EXPECT_EQ(row(1, 65, 13), " L= 1 C= 10  ");
  pressOne(keyLeft);
  EXPECT_EQ(row(1, 65, 13), " L= 1 C= 9   ");
  EXPECT_EQ(pairs(1, 65, 13), std::string(13, 'h'));
  repeat(keyDown, 99);
  EXPECT_EQ(row(1, 65, 13), " L= 100 C= 9 ");
  pressOne(keyUp);
  EXPECT_EQ(row(1, 65, 13), " L= 99 C= 9  ");
  // The 63 moves go from text column 9 to 72, the last one. PgDn then goes 14 lines on, from 99 to
  // 113, and three digits with two fill all 13 cells.
  repeat(keyRight, 63);
  pressOne(keyPgDn);
  EXPECT_EQ(row(1, 65, 13), " L= 113 C= 72");
}

TEST_F(EditorScreenTest, OneCellMoveWritesTheOldCellAndTheStatusOnly) {
  setLine(1, "Some text");
  open();
  // From here pairs() gives '?' for each cell not written since, so the cells a key touches can be
  // told from those it leaves alone, even when the same content is written again.
  poisonScreen();
  pressOne(keyRight);
  for (int r = 2; r <= 25; ++r) {
    std::string expected(80, '?');
    // Index 4 is screen column 5, text column 1.
    if (r == 3) expected[4] = 'n';  // the cell the cursor left
    EXPECT_EQ(pairs(r), expected) << r;
  }
  // "C= 1" and "C= 2" are equally long, so the status takes ten cells, with nothing after it to
  // blank and no reason to touch the title.
  EXPECT_EQ(pairs(1, 65, 10), std::string(10, 'h'));
  EXPECT_EQ(pairs(1, 1, 64), std::string(64, '?'));
  EXPECT_EQ(pairs(1, 75, 6), std::string(6, '?'));
}

TEST_F(EditorScreenTest, HandlersWriteOnlyTheCellsThatChange) {
  struct Case {
    const char* name;
    Key key;
    int column;   // the cursor's text column before the key
    int written;  // cells written on rows 2 to 25
  };
  // Del and F7 at column 4 change everything from there to column 72, 72 - 4 + 1 = 69 cells.
  // Backspace starts one column further left and so writes 70. Ctrl+Up is a key the editor
  // refuses, and it writes nothing.
  for (const Case& c : {Case{"Right", keyRight, 4, 1}, Case{"Down", keyDown, 4, 1}, Case{"typing", 'x', 4, 1},
                        Case{"Enter after the text", keyEnter, 8, 2}, Case{"Del", keyDel, 4, 69},
                        Case{"Backspace", keyBackspace, 4, 70}, Case{"F7", keyF7, 4, 69},
                        Case{"Ins", keyIns, 4, 21}, Case{"Ctrl+Up", keyCtrlUp, 4, 0}}) {
    resetConsole();
    setLine(1, "abc def");
    open();
    goTo(1, c.column);
    // Done after goTo, so that the cells written on the way to the start column are not counted.
    poisonScreen();
    pressOne(c.key);
    int written = 0;
    // Row 1 is left out because the status changes there. A cell written twice counts once, as
    // only its final state is looked at.
    for (int r = 2; r <= 25; ++r) {
      for (char p : pairs(r)) written += p != '?';
    }
    EXPECT_EQ(written, c.written) << c.name;
  }
}

TEST_F(EditorScreenTest, UnknownKeysBeepAndLeaveTheStatusAlone) {
  // One beep is expected for each of the four keys. The count runs on, so 5 below means one more
  // beep.
  open({keyCtrlUp, keyF10, keyF11, keyShiftTab});  // F12 checks the spelling
  EXPECT_EQ(beeps(), 4);
  poisonScreen();
  pressOne(keyCtrlUp);
  EXPECT_EQ(beeps(), 5);
  // The whole row stays '?': a refused key does not even write the same status again.
  EXPECT_EQ(pairs(1), std::string(80, '?'));
}
}  // namespace
