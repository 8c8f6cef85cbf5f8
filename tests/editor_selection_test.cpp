// Selecting, copying, cutting and pasting in the editor: what is shown reversed, what the keys
// do to the letter and the cursor, one undo step each, the letter-full refusal, and the
// terminal's own paste.
#include <string>

#include "support/editor_fixture.h"

namespace {
class EditorSelectionTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    program().letter.clear();
    program().clipboard = {};
    setLine(1, "Dear Sir,", paragraphMark);
    setLine(3, "Thank you for your letter of");
    setLine(4, "the 3rd.", paragraphMark);
    setLine(5, "Yours faithfully", paragraphMark);
  }
  // The pairs of text columns from..to of the letter line on window row r.
  std::string shown(int r, int from, int to) const { return pairs(r, from + 4, to - from + 1); }
};

TEST_F(EditorSelectionTest, ShiftMovesSelectAndShowItReversedUntilAPlainMove) {
  open({keyDown, keyDown, keyRight, keyRight, keyShiftRight, keyShiftRight, keyShiftRight});
  // Line 3, text columns 3 to 5, reversed; the cursor stands after them.
  EXPECT_EQ(shown(5, 1, 7), "nnvvvnn");
  EXPECT_EQ(ed().textColumn(), 6);
  pressOne(keyShiftDown);
  EXPECT_EQ(shown(5, 1, 3), "nnv");
  EXPECT_EQ(pairs(5, 77, 1), "v");  // the line's end is in it
  EXPECT_EQ(shown(6, 1, 7), "vvvvvnn");
  pressOne(keyLeft);
  EXPECT_EQ(shown(5, 1, 72), std::string(72, 'n'));
  EXPECT_EQ(shown(6, 1, 72), std::string(72, 'n'));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(EditorSelectionTest, CtrlBLetsThePlainMovesSelectAndEndsTheSelection) {
  open({keyDown, keyDown, keyCtrlB, keyEnd, keyCtrlB, keyCtrlC});
  EXPECT_EQ(program().clipboard.rest, "Thank you for your letter of");
  EXPECT_EQ(shown(5, 1, 28), std::string(28, 'v'));
  // Once ended, a plain move drops it.
  pressOne(keyDown);
  EXPECT_EQ(shown(5, 1, 28), std::string(28, 'n'));
}

TEST_F(EditorSelectionTest, CutAndPasteMoveAParagraphWithItsMarksAsOneUndoStepEach) {
  const LetterBuffer before = program().letter;
  // Lines 3 and 4 (the paragraph) cut, then pasted before line 1.
  open({keyDown, keyDown, keyShiftDown, keyShiftDown, keyCtrlX});
  EXPECT_EQ(text(3), textLine("Yours faithfully").substr(0, 72));
  EXPECT_EQ(ed().currentLine(), 3);
  EXPECT_EQ(ed().textColumn(), 1);
  pressOne(keyUp);
  pressOne(keyUp);
  pressOne(keyCtrlV);
  EXPECT_EQ(line(1), textLine("Thank you for your letter of"));
  EXPECT_EQ(line(2), textLine("the 3rd.", paragraphMark));
  EXPECT_EQ(line(3), textLine("Dear Sir,", paragraphMark));
  EXPECT_EQ(ed().currentLine(), 3);
  EXPECT_EQ(row(3, 5, 28), "Thank you for your letter of");
  pressOne(keyCtrlZ);
  pressOne(keyCtrlZ);
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(EditorSelectionTest, DelOrBackspaceDeletesTheSelectionWithoutCopyingIt) {
  for (Key k : {keyDel, keyBackspace}) {
    setLine(3, "Thank you for your letter of");
    program().editor = EditorState{};
    open({keyDown, keyDown, keyShiftEnd, keyShiftLeft, keyShiftLeft, keyShiftLeft, k});
    // From text column 1 to three columns before the line's end.
    EXPECT_EQ(text(3), textLine(" of").substr(0, 72));
    EXPECT_TRUE(program().clipboard.empty());
  }
}

TEST_F(EditorSelectionTest, EscDropsTheSelectionWithoutTheWarning) {
  open({keyShiftRight, keyShiftRight, keyEsc});
  EXPECT_EQ(shown(3, 1, 3), "nnn");
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_FALSE(left);
}

TEST_F(EditorSelectionTest, APasteThatPassesLine150IsRefusedWithTheLetterFullMessage) {
  for (int n = 6; n <= 150; ++n) setLine(n, "x");
  program().clipboard = {{{"one", ' '}}, ""};
  const LetterBuffer before = program().letter;
  std::string message;
  device().onPause = [&] { message = row(25, 3, 72); };
  open({keyCtrlV});
  EXPECT_EQ(message, "U N A B L E   T O   I N S E R T   A   L I N E  --  L E T T E R   F U L L");
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(row(25), std::string(80, ' '));
  EXPECT_EQ(beeps(), 1);
}

TEST_F(EditorSelectionTest, WhatIsCopiedStaysForTheNextLetter) {
  // The first Esc drops the selection, the next two leave the letter.
  open({keyShiftEnd, keyCtrlC, keyEsc, keyEsc, keyEsc});
  ASSERT_TRUE(left);
  program().letter.clear();
  setLine(1, "Another");
  left = false;
  open({keyEnd, keyCtrlV});
  EXPECT_EQ(text(1), textLine("AnotherDear Sir,").substr(0, 72));
}

// Without the terminal's marking, keys that come in together (a paste) are one step, line
// ends among them too.
TEST_F(EditorSelectionTest, KeysThatComeInTogetherAreOneStepLineEndsAmongThem) {
  program().letter.clear();
  open({'a', 'b', keyEnter, 'c', 'd', keyEnter, 'e'});
  EXPECT_EQ(text(3).substr(0, 2), "e ");
  pressOne(keyCtrlZ);
  for (int n = 1; n <= 3; ++n) EXPECT_EQ(line(n), textLine("")) << n;
  EXPECT_EQ(ed().currentLine(), 1);
}

TEST_F(EditorSelectionTest, TheTerminalsPasteInsertsInOverwriteModeAsOneStep) {
  std::vector<Key> keys{keyDown, keyDown, keyPasteStart};
  std::string pasted;
  for (int i = 1; i <= 40; ++i) pasted += "pasted line " + std::to_string(i) + "\r";
  for (unsigned char c : pasted) keys.push_back(c);
  keys.push_back(keyPasteEnd);
  for (Key k : keys) type({k});
  open();
  EXPECT_EQ(ed().insertMode, 0);
  EXPECT_EQ(line(3), textLine("pasted line 1", paragraphMark));
  EXPECT_EQ(line(42), textLine("pasted line 40", paragraphMark));
  EXPECT_EQ(line(43), textLine("Thank you for your letter of"));
  EXPECT_EQ(ed().currentLine(), 43);
  pressOne(keyCtrlZ);
  EXPECT_EQ(line(3), textLine("Thank you for your letter of"));
  EXPECT_EQ(ed().currentLine(), 3);
}

// A paste whose end mark never came (it arrived while the terminal was too small) ends at the
// person's Esc: what came goes in, and the keys after it are typing again.
TEST_F(EditorSelectionTest, EscEndsATerminalsPasteWhoseEndNeverCame) {
  for (Key k : {keyDown, keyDown, keyPasteStart, Key{'x'}, Key{'y'}, keyEsc, Key{'z'}}) type({k});
  open();
  EXPECT_EQ(text(3).substr(0, 3), "xyz");
  EXPECT_EQ(ed().currentLine(), 3);
}
}  // namespace

namespace {
// A command that asks a question drops the selection, and the window shows it gone while the
// question is asked: nothing reversed is left to look selected.
TEST_F(EditorSelectionTest, ACommandsQuestionIsAskedWithTheSelectionGone) {
  for (Key command : {keyCtrlF, keyCtrlR, keyCtrlG, keyCtrlS, keyCtrlO}) {
    SCOPED_TRACE(command);
    open({keyDown, keyDown, keyShiftEnd, command});
    EXPECT_EQ(shown(5, 1, 72), std::string(72, 'n'));
    EXPECT_EQ(text(3), textLine("Thank you for your letter of").substr(0, 72));
  }
}
}  // namespace
