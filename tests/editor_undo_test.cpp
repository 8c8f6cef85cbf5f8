// Ctrl+Z and Ctrl+Y in the editor: after each, the letter, its marks, the cursor, the status
// and the whole screen are what they were before (after) the command, for every command that
// changes the letter; what a step is; the beeps; and a letter undone back to its loaded text.
#include <array>
#include <string>
#include <vector>

#include "editor/recovery.h"
#include "platform/terminal/terminal.h"
#include "support/editor_fixture.h"
#include "support/recovery_files.h"

namespace {
const std::string a1(1, anchorMark);

class EditorUndoTest : public EditorTest {
 protected:
  // Everything undo must give back.
  struct State {
    std::array<std::string, letterLines> lines;
    int topLine, cursorRow, cursorColumn, insertMode;
    int16_t anchorLine;
    std::vector<std::string> screen;
  };
  State state() const {
    const EditorState& e = ed();
    State s{program().letter.lines, e.topLine, e.cursorRow, e.cursorColumn, e.insertMode, e.anchorLine, {}};
    for (int r = 1; r <= 25; ++r) s.screen.push_back(row(r));
    return s;
  }
  // Empty when the two agree, else the first difference.
  static std::string difference(const State& a, const State& b) {
    for (int n = 0; n < letterLines; ++n)
      if (a.lines[n] != b.lines[n]) return "line " + std::to_string(n + 1) + ": [" + a.lines[n] + "] [" + b.lines[n] + "]";
    auto where = [](const State& s) {
      return std::to_string(s.topLine) + "/" + std::to_string(s.cursorRow) + "/" + std::to_string(s.cursorColumn) +
             " anchor " + std::to_string(s.anchorLine) + " insert " + std::to_string(s.insertMode);
    };
    if (where(a) != where(b)) return "cursor " + where(a) + " against " + where(b);
    for (size_t r = 0; r < a.screen.size(); ++r)
      if (a.screen[r] != b.screen[r]) return "screen row " + std::to_string(r + 1) + ": [" + a.screen[r] + "] [" + b.screen[r] + "]";
    return "";
  }

  // Ragged paragraphs with an anchor mark on line 3 (recorded), a blank line 5, a closing
  // line 6, a page break on line 7, a full line 8 and line 9 ending in a word at column 71.
  void fillLetter() {
    program().letter.clear();
    setLine(1, "     Dear Ms Brown,", paragraphMark);
    setLine(2, "thank you for the letter of");
    setLine(3, "the fifth " + a1 + "which reached us only today; we are sorry for the");
    setLine(4, "delay.", paragraphMark);
    setLine(6, "Yours  sincerely", paragraphMark);
    program().letter.line(7) = topOfPageLine();
    setLine(8, std::string(72, 'f'));
    setLine(9, std::string(65, 'g') + " regar");
    program().editor.anchorLine = 3;
  }
};


TEST_F(EditorUndoTest, EveryCommandIsTakenBackAndMadeAgain) {
  struct Case {
    const char* name;
    std::vector<Key> setUp;    // keys that bring the cursor to its place (not undone)
    std::vector<Key> command;  // the keys of one step
  };
  const std::vector<Key> line3col5 = {keyDown, keyDown, keyRight, keyRight, keyRight, keyRight};
  const std::vector<Key> line8 = {keyDown, keyDown, keyDown, keyDown, keyDown, keyDown, keyDown};
  auto with = [](std::vector<Key> a, std::initializer_list<Key> b) {
    a.insert(a.end(), b);
    return a;
  };
  const Case cases[] = {
      {"overwrite typing, a word", line3col5, {'s', 'o', 'm', 'e'}},
      {"insert typing, a word", with(line3col5, {keyIns}), {'v', 'e', 'r', 'y', ' '}},
      {"typing past column 72 carries a word", with(line8, {keyDown, keyEnd}), {'d', 's'}},
      {"insert typing into a full line splits it", with(line8, {keyIns}), {'x'}},
      {"Enter in overwrite mode marks the paragraph end", {keyDown, keyEnd}, {keyEnter}},
      {"Enter in insert mode splits the line", with(line3col5, {keyIns}), {keyEnter}},
      {"Del", line3col5, {keyDel}},
      {"Del of a paragraph-end mark", {keyEnd}, {keyDel}},
      {"Backspace", line3col5, {keyBackspace}},
      {"F7 from the cursor", line3col5, {keyF7}},
      {"F7 in column 1 deletes the line above the anchor", {keyDown}, {keyF7}},
      {"F3 sets a page break", {keyDown, keyDown, keyDown, keyDown}, {keyF3}},
      {"F2 centres", {keyDown, keyDown, keyDown, keyDown, keyDown}, {keyF2}},
      {"F5 reformats", line3col5, {keyF5}},
      {"F6 reformats and justifies", line3col5, {keyF6}},
      {"F1 in insert mode pushes text", {keyDown, keyIns}, {keyF1}},
      {"Tab in insert mode pushes text", {keyDown, keyIns}, {keyTab}},
      {"F1 in insert mode splits a full line", with(line8, {keyIns}), {keyF1}},
  };
  for (const Case& c : cases) {
    fillLetter();
    resetConsole();
    open();
    for (Key k : c.setUp) pressOne(k);
    const State before = state();
    for (Key k : c.command) pressOne(k);
    const State after = state();
    ASSERT_NE(difference(before, after), "") << c.name << ": the command changed nothing";
    pressOne(keyCtrlZ);
    EXPECT_EQ(difference(state(), before), "") << c.name << ", undone";
    pressOne(keyCtrlY);
    EXPECT_EQ(difference(state(), after), "") << c.name << ", redone";
    pressOne(keyCtrlZ);
    EXPECT_EQ(difference(state(), before), "") << c.name << ", undone again";
    EXPECT_EQ(beeps(), 0) << c.name;
  }
}

TEST_F(EditorUndoTest, TypedWordsAreAStepEachAndAPasteIsOne) {
  open();
  pressText("hello world ");
  press({'n', 'e', 'w', ' ', 'w', 'o', 'r', 'd', 's'});  // arriving together, as a paste
  EXPECT_EQ(text(1).substr(0, 22), "hello world new words ");
  pressOne(keyCtrlZ);
  EXPECT_EQ(text(1).substr(0, 22), "hello world           ");
  EXPECT_EQ(ed().textColumn(), 13);
  pressOne(keyCtrlZ);
  EXPECT_EQ(text(1).substr(0, 12), "hello       ");
  EXPECT_EQ(ed().textColumn(), 7);
  pressOne(keyCtrlZ);
  EXPECT_EQ(text(1), std::string(72, ' '));
  EXPECT_EQ(row(1, 65, 10), " L= 1 C= 1");
  EXPECT_EQ(beeps(), 0);
  pressOne(keyCtrlZ);
  EXPECT_EQ(beeps(), 1);
}

TEST_F(EditorUndoTest, UndoGoesBackToWhereTheChangeWas) {
  for (int n = 1; n <= 60; ++n) setLine(n, "line " + std::to_string(n));
  open();
  goTo(40, 8);
  const std::string top = row(3), bottom = row(18);
  pressText("X");
  repeat(keyPgUp, 3);
  EXPECT_EQ(ed().topLine, 1);
  pressOne(keyCtrlZ);
  EXPECT_EQ(text(40), textLine("line 40").substr(0, 72));
  EXPECT_EQ(ed().currentLine(), 40);
  EXPECT_EQ(ed().textColumn(), 8);
  EXPECT_EQ(row(3), top);
  EXPECT_EQ(row(18), bottom);
  EXPECT_EQ(row(1, 65, 11), " L= 40 C= 8");
  EXPECT_EQ(cursorAt(), std::to_string(ed().cursorRow) + ",12");
}

TEST_F(EditorUndoTest, NothingToUndoOrRedoBeepsAndChangesNothing) {
  setLine(1, "keep");
  open();
  poisonScreen();
  pressOne(keyCtrlZ);
  pressOne(keyCtrlY);
  EXPECT_EQ(beeps(), 2);
  EXPECT_EQ(pairs(1), std::string(80, '?'));  // the status is not even rewritten
  EXPECT_EQ(line(1), textLine("keep"));
  // Typing after an undo: the undone step cannot come back.
  pressText("ab");
  pressOne(keyCtrlZ);
  pressText("c");
  pressOne(keyCtrlY);
  EXPECT_EQ(beeps(), 3);
  EXPECT_EQ(text(1).substr(0, 4), "ceep");
}

// A letter undone back to the text it was loaded with holds nothing the library lacks: a
// hang-up writes no recovery file for it. The Esc warning still shows, as on every Esc.
TEST_F(EditorUndoTest, ALetterUndoneToItsLoadedTextIsUnchanged) {
  setLine(1, "as loaded", paragraphMark);
  open();
  pressText("changed ");
  pressOne(keyIns);
  pressOne(keyEnter);  // splits "d" off to line 2
  pressOne(keyF7);     // and deletes it there
  EXPECT_TRUE(letterHasUnsavedChanges(program().letter));
  repeat(keyCtrlZ, 3);
  EXPECT_FALSE(letterHasUnsavedChanges(program().letter));
  beforeSignalExit = recoverLetterBeforeExit;
  recoverLetterBeforeExit(1);
  EXPECT_EQ(recoveryFiles(dir).size(), 0u);
  pressOne(keyCtrlY);
  EXPECT_TRUE(letterHasUnsavedChanges(program().letter));
  pressOne(keyCtrlZ);
  press({keyEsc});
  EXPECT_EQ(row(20, 4, 73), "     Any changes that have been made will not be saved! To save these    ");
}
}  // namespace
