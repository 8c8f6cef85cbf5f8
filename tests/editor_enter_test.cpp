// Enter: paragraph ends in overwrite mode, splitting lines in insert mode, and both on line 150
// and on top-of-page lines.
#include <string>

#include "support/editor_fixture.h"

namespace {
using EditorEnterTest = EditorTest;

// The text is 11 characters long, so column 12 is the first place with nothing but blanks from
// there on. At column 3 letters follow, and Enter just goes to the next line.
TEST_F(EditorEnterTest, OverwriteMarksAParagraphEndOnlyWhenBlanksFollow) {
  struct Case {
    const char* name;
    std::string text;
    int column;
    char mark;
  };
  for (const Case& c : {Case{"after the last word", "Hello there", 12, paragraphMark},
                        Case{"inside a word", "Hello there", 3, ' '},
                        Case{"a blank line", "", 1, paragraphMark}}) {
    // The cases share one program, so the letter is emptied before each; otherwise a mark set by
    // the case before would still be there.
    program().letter.clear();
    setLine(5, c.text);
    resetConsole();
    open();
    goTo(5, c.column);
    pressOne(keyEnter);
    EXPECT_EQ(line(5), textLine(c.text, c.mark)) << c.name;
    EXPECT_EQ(cell(7, 77).ch, c.mark == paragraphMark ? paragraphGlyph : ' ') << c.name;
    EXPECT_EQ(ed().currentLine(), 6) << c.name;
    EXPECT_EQ(ed().textColumn(), 1) << c.name;
  }
}

TEST_F(EditorEnterTest, TopOfPageLineOnlyMovesTheCursorInEitherMode) {
  program().letter.line(1) = topOfPageLine();
  program().letter.line(2) = topOfPageLine();
  open({keyEnter, keyIns, keyEnter});
  EXPECT_EQ(line(1), topOfPageLine());
  EXPECT_EQ(line(2), topOfPageLine());
  EXPECT_TRUE(isBlankLine(line(3)));
  EXPECT_EQ(ed().currentLine(), 3);
}

TEST_F(EditorEnterTest, OnTheBottomRowScrollsWithTheCursorCellReversed) {
  setLine(17, "next");
  open();
  goTo(16, 1);
  pressOne(keyEnter);
  EXPECT_EQ(ed().topLine, 2);
  EXPECT_EQ(ed().cursorRow, 18);
  EXPECT_EQ(cell(18, 5).ch, 'n');
  EXPECT_EQ(cell(18, 5).attr, reversedNormal());
}

TEST_F(EditorEnterTest, InsertSplitsTheLineAndMovesEveryLaterLineDown) {
  const std::string sixty = std::string(19, 'a') + std::string(41, 'b');
  setLine(3, sixty);
  setLine(4, "four");
  setLine(149, "one before the last");
  open({keyIns});
  goTo(3, 20);
  pressOne(keyEnter);
  EXPECT_EQ(line(3), textLine(std::string(19, 'a'), paragraphMark));
  EXPECT_EQ(line(4), textLine(std::string(41, 'b')));
  EXPECT_EQ(line(5), textLine("four"));
  EXPECT_EQ(line(150), textLine("one before the last"));
  EXPECT_EQ(ed().currentLine(), 4);
  EXPECT_EQ(ed().textColumn(), 1);
  EXPECT_EQ(cell(5, 77).ch, paragraphGlyph);
  EXPECT_EQ(row(6, 5, 41), std::string(41, 'b'));
  EXPECT_EQ(row(7, 5, 4), "four");
}

// Nothing stands left of the cursor, so the upper half is empty and still gets a paragraph end.
// The text moves down with the mark it had.
TEST_F(EditorEnterTest, InsertAtColumn1LeavesABlankLineWithAMarkAndTheTextKeepsItsOwn) {
  setLine(1, "whole text", paragraphMark);
  open({keyIns, keyEnter});
  EXPECT_EQ(line(1), textLine("", paragraphMark));
  EXPECT_EQ(line(2), textLine("whole text", paragraphMark));
}

// The mark of the line split goes with the text it ended: splitting a paragraph's last line
// leaves two paragraphs, which F5 keeps apart; the next paragraph stays where it was.
TEST_F(EditorEnterTest, SplittingAParagraphsLastLineKeepsBothParagraphsThroughF5) {
  setLine(1, "The first part and the second part", paragraphMark);
  setLine(2, "Next paragraph", paragraphMark);
  open({keyIns});
  // Column 20 is the 't' of the second "the"; the blank before it stays at the end of the upper
  // line, where it is not seen.
  goTo(1, 20);
  pressOne(keyEnter);
  EXPECT_EQ(line(1), textLine("The first part and", paragraphMark));
  EXPECT_EQ(line(2), textLine("the second part", paragraphMark));
  EXPECT_EQ(cell(4, 77).ch, paragraphGlyph);
  pressOne(keyF5);
  EXPECT_EQ(line(1), textLine("The first part and", paragraphMark));
  EXPECT_EQ(line(2), textLine("the second part", paragraphMark));
  EXPECT_EQ(line(3), textLine("Next paragraph", paragraphMark));
}

TEST_F(EditorEnterTest, InsertSplitOnRow18KeepsTheCursorOnRow18) {
  setLine(16, "split here");
  open({keyIns});
  goTo(16, 7);
  pressOne(keyEnter);
  EXPECT_EQ(ed().topLine, 2);
  EXPECT_EQ(ed().cursorRow, 18);
  EXPECT_EQ(row(18, 5, 4), "here");
}

TEST_F(EditorEnterTest, InsertSplitMovesAnchorLineWithItsMark) {
  struct Case {
    const char* name;
    int anchorColumn;  // 0: no mark on the split line
    int16_t anchorLine, expected;
  };
  for (const Case& c : {Case{"mark right of the cursor", 9, 5, 6}, Case{"mark left of the cursor", 2, 5, 5},
                        Case{"recorded line below", 0, 40, 41}, Case{"recorded line above", 0, 2, 2},
                        Case{"stale value, mark moves", 9, 0, 6}}) {
    program().letter.clear();
    setLine(5, "abcdefghijklmnop");
    // The mark takes the place of a letter and adds no column, so the text around it keeps its
    // columns.
    if (c.anchorColumn) program().letter.at(5, c.anchorColumn) = anchorMark;
    ed().anchorLine = c.anchorLine;
    resetConsole();
    open({keyIns});
    goTo(5, 6);
    pressOne(keyEnter);
    EXPECT_EQ(ed().anchorLine, c.expected) << c.name;
  }
}

TEST_F(EditorEnterTest, InsertWithALetterFullShowsTheSplitMessageReversed) {
  setLine(1, "text");
  setLine(150, "full");
  LetterBuffer before = program().letter;
  std::string shown, shownPairs;
  // The message is on row 25 just for the length of the pause, so it has to be read from inside
  // it; after the run the row is blank again.
  device().onPause = [&] {
    shown = row(25, 3, 74);
    shownPairs = pairs(25, 3, 74);
  };
  open({keyIns, keyRight, keyRight, keyEnter});
  EXPECT_EQ(shown, "U N A B L E   T O   S P L I T   T H E   L I N E  --  L E T T E R   F U L L");
  EXPECT_EQ(shownPairs, std::string(74, 'r'));
  EXPECT_NEAR(device().virtualSeconds, 1.0, 0.01);
  EXPECT_EQ(beeps(), 1);
  // The refused split also leaves insert mode, which the first key had turned on.
  EXPECT_EQ(ed().insertMode, 0);
  EXPECT_EQ(row(25, 3, 76), std::string(76, ' '));
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(ed().textColumn(), 3);
}

TEST_F(EditorEnterTest, OnLine150InsertModeActsAsOverwrite) {
  // A blank line 150 passes the letter-full check, but no line below it can take the rest.
  for (int mode : {0, 1}) {
    program().letter.clear();
    resetConsole();
    open();
    if (mode) pressOne(keyIns);
    goTo(150, 5);
    pressOne(keyEnter);
    EXPECT_EQ(line(150), textLine("", paragraphMark)) << mode;
    EXPECT_EQ(ed().currentLine(), 150) << mode;
    EXPECT_EQ(ed().textColumn(), 1) << mode;
    EXPECT_EQ(ed().insertMode, mode) << mode;
    EXPECT_EQ(cell(18, 77).ch, paragraphGlyph) << mode;
  }
}
}  // namespace
