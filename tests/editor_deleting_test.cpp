// Del, Backspace and F7: characters, paragraph-end marks and whole lines, anchor marks that
// stay, and top-of-page lines that nothing here touches.
#include <string>

#include "support/editor_fixture.h"

namespace {
using EditorDeletingTest = EditorTest;
const std::string a1(1, anchorMark);

// Text column 1 stands on screen column 5, so the Del at text column 4 redraws screen columns 8 to
// 76. The poisoned cells before and after, the paragraph mark's column 77 among them, must stay
// untouched.
TEST_F(EditorDeletingTest, DelRemovesTheCharacterAndRewritesTheRowFromTheCursor) {
  setLine(1, "abcdefghij", paragraphMark);
  open();
  goTo(1, 4);
  poisonScreen();
  pressOne(keyDel);
  EXPECT_EQ(line(1), textLine("abcefghij", paragraphMark));
  EXPECT_EQ(row(3, 5, 10), "abcefghij ");
  EXPECT_EQ(pairs(3), std::string(7, '?') + std::string(69, 'n') + std::string(4, '?'));
  EXPECT_EQ(ed().textColumn(), 4);
}

TEST_F(EditorDeletingTest, DelAtColumn72LeavesABlankThere) {
  setLine(1, std::string(72, 'z'));
  open();
  goTo(1, 72);
  pressOne(keyDel);
  EXPECT_EQ(line(1), textLine(std::string(71, 'z')));
}

// Past the last word the mark goes before any blank does, so the first Del leaves the text alone
// and the second only shifts blanks; the cursor stays put.
TEST_F(EditorDeletingTest, DelAfterTheLastWordTakesTheParagraphMarkThenABlank) {
  setLine(1, "end of it", paragraphMark);
  open();
  goTo(1, 12);
  EXPECT_EQ(cell(3, 77).ch, paragraphGlyph);
  pressOne(keyDel);
  EXPECT_EQ(line(1), textLine("end of it"));
  EXPECT_EQ(cell(3, 77).ch, ' ');
  pressOne(keyDel);  // now an ordinary blank goes
  EXPECT_EQ(line(1), textLine("end of it"));
  EXPECT_EQ(ed().textColumn(), 12);
}

// Removing "b" pulls the anchor from column 3 into column 2, where the cursor may not rest, so it
// ends on "c" in column 3.
TEST_F(EditorDeletingTest, DelMovingAnAnchorUnderTheCursorStepsPastIt) {
  setLine(1, "ab" + a1 + "cd");
  open();
  goTo(1, 2);
  pressOne(keyDel);
  EXPECT_EQ(line(1), textLine("a" + a1 + "cd"));
  EXPECT_EQ(ed().textColumn(), 3);
}

// Anchors are skipped, never deleted: from column 4 of "ab", anchor, "d" the "b" goes and the
// cursor lands on "d", now in column 3. With no character to the left, the cursor moves to column
// 72 of the line above and both lines keep their text.
TEST_F(EditorDeletingTest, BackspaceDeletesLeftOfTheCursorOverAnchors) {
  struct Case {
    const char* name;
    std::string text;
    int column;
    std::string after;
    int line, columnAfter;
  };
  for (const Case& c : {Case{"plain", "abcd", 3, "acd", 2, 2},
                        Case{"over an anchor", "ab" + a1 + "d", 4, "a" + a1 + "d", 2, 3},
                        Case{"only anchors to the left", a1 + a1 + "cd", 3, a1 + a1 + "cd", 1, 72},
                        Case{"at column 1", "abcd", 1, "abcd", 1, 72}}) {
    program().letter.clear();
    setLine(1, "line above");
    setLine(2, c.text);
    resetConsole();
    open();
    // The loop after this tests the column instead of counting presses, because Right jumps over
    // anchors.
    pressOne(keyDown);
    while (ed().textColumn() < c.column) pressOne(keyRight);
    pressOne(keyBackspace);
    EXPECT_EQ(line(2), textLine(c.after)) << c.name;
    EXPECT_EQ(line(1), textLine("line above")) << c.name;
    EXPECT_EQ(ed().currentLine(), c.line) << c.name;
    EXPECT_EQ(ed().textColumn(), c.columnAfter) << c.name;
  }
}

TEST_F(EditorDeletingTest, BackspaceOnLine1Column1OrOverItsAnchorsChangesNothing) {
  setLine(1, a1 + "bc");
  open();  // the cursor starts past the mark, on column 2
  pressOne(keyBackspace);
  pressOne(keyBackspace);
  EXPECT_EQ(line(1), textLine(a1 + "bc"));
  EXPECT_EQ(ed().textColumn(), 2);
}

TEST_F(EditorDeletingTest, BackspaceAtColumn1OfTheTopRowScrollsToTheLineAbove) {
  open();
  repeat(keyDown, 20);
  repeat(keyUp, 15);
  ASSERT_EQ(ed().topLine, 6);
  pressOne(keyBackspace);
  EXPECT_EQ(ed().topLine, 5);
  EXPECT_EQ(ed().currentLine(), 5);
  EXPECT_EQ(ed().textColumn(), 72);
}

TEST_F(EditorDeletingTest, BackspaceAfterTheLastWordRemovesTheParagraphMark) {
  setLine(1, "word", paragraphMark);
  open();
  goTo(1, 7);
  pressOne(keyBackspace);
  EXPECT_EQ(line(1), textLine("word"));
  EXPECT_EQ(ed().textColumn(), 6);
}

// The anchor is in column 3. F7 at column 6 blanks only what follows it, so anchorLine holds;
// three Lefts skip the anchor to column 2, and F7 there blanks it too, which resets anchorLine to
// 0.
TEST_F(EditorDeletingTest, F7BlanksToTheEndKeepingTheMark) {
  setLine(1, "ab" + a1 + "cd efgh", paragraphMark);
  ed().anchorLine = 1;
  open();
  repeat(keyRight, 4);
  ASSERT_EQ(ed().textColumn(), 6);
  pressOne(keyF7);
  EXPECT_EQ(line(1), textLine("ab" + a1 + "cd", paragraphMark));
  EXPECT_EQ(row(3, 5, 10), "ab" + a1 + "cd     ");
  EXPECT_EQ(ed().anchorLine, 1);  // the anchor mark is still there
  repeat(keyLeft, 3);
  ASSERT_EQ(ed().textColumn(), 2);
  pressOne(keyF7);
  EXPECT_EQ(line(1), textLine("a", paragraphMark));
  EXPECT_EQ(ed().anchorLine, 0);  // its mark is gone
}

TEST_F(EditorDeletingTest, F7AtColumn1DeletesTheLineAndAnchorLineFollows) {
  struct Case {
    int16_t anchorLine, expected;
  };
  for (const Case& c : {Case{9, 8}, Case{5, 0}, Case{3, 3}}) {
    program().letter.clear();
    // All 150 lines are filled so that the shift can be checked down to the last one.
    for (int n = 1; n <= 150; ++n) setLine(n, "line " + std::to_string(n));
    ed().anchorLine = c.anchorLine;
    resetConsole();
    open();
    goTo(5, 1);
    pressOne(keyF7);
    EXPECT_EQ(line(5), textLine("line 6")) << c.anchorLine;
    EXPECT_EQ(line(149), textLine("line 150")) << c.anchorLine;
    EXPECT_TRUE(isBlankLine(line(150))) << c.anchorLine;
    EXPECT_EQ(row(7, 5, 6), "line 6") << c.anchorLine;
    EXPECT_EQ(ed().currentLine(), 5) << c.anchorLine;
    EXPECT_EQ(ed().anchorLine, c.expected) << c.anchorLine;
  }
}

// No line follows 150 to move up, so it just goes blank, paragraph mark included; the row check
// reaches screen column 77, where that mark is drawn.
TEST_F(EditorDeletingTest, F7AtColumn1OfLine150LeavesItBlank) {
  setLine(149, "stays");
  setLine(150, "goes", paragraphMark);
  open();
  goTo(150, 1);
  pressOne(keyF7);
  EXPECT_EQ(line(149), textLine("stays"));
  EXPECT_TRUE(isBlankLine(line(150)));
  EXPECT_EQ(row(18, 4, 74), std::string(74, ' '));
}

TEST_F(EditorDeletingTest, TopOfPageLineIsLeftAloneWithoutABeep) {
  program().letter.line(1) = topOfPageLine();
  open();
  goTo(1, 5);
  for (Key k : {keyDel, keyBackspace, keyF7}) pressOne(k);
  // Back to column 1, where F7 would delete an ordinary line whole.
  repeat(keyLeft, 4);
  pressOne(keyF7);
  EXPECT_EQ(line(1), topOfPageLine());
  EXPECT_EQ(beeps(), 0);
}
}  // namespace
