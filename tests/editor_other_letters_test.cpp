// Ctrl+O and Ctrl+S in the editor: another letter put in above the cursor's line, and the
// letter saved as a new personal letter, with the prompt on the legend rows.
#include <string>

#include "editor/editor.h"
#include "editor/editor_commands.h"
#include "library/library_screens.h"
#include "library/other_letters.h"
#include "support/library_builder.h"

namespace {
class OtherLettersTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    useLibrary(standardLibrary);
    writeLibrary({{"CLOSING", {textLine("Yours faithfully", 13), textLine(""), textLine("J. Smith", 13)}},
                  {"TERMS", {textLine("Standard terms.", 13)}}});
    useLibrary(personalLibrary);
    writeLibrary({{"TERMS", {textLine("My own terms.", 13)}}});
    Program& p = program();
    p.letter.clear();
    p.letter.line(1) = textLine("Dear Sir,", 13);
    p.letter.line(2) = textLine("Body text.", 13);
    p.letterTitle = title50("OFFER");
    p.newLetter = true;
  }
  // The editor with the keys; returns once they are used up.
  void edit(std::initializer_list<Key> keys) {
    type(keys);
    try {
      enterEditor();
    } catch (ScriptEnded&) {
    }
  }
  // More keys at the waiting editor.
  void more(std::initializer_list<Key> keys) {
    type(keys);
    try {
      Step s = Step::AwaitKey;
      while (s != Step::Leave) s = editorStep(s);
    } catch (ScriptEnded&) {
    }
  }
  void typeTitle(std::string_view t) {
    for (unsigned char c : t) type({c});
  }
  const std::string& line(int n) const { return program().letter.line(n); }
};

TEST_F(OtherLettersTest, CtrlOPutsTheLettersLinesAboveTheCursorsLine) {
  type({keyDown, keyCtrlO});
  typeTitle("closing");
  edit({keyEnter});
  EXPECT_EQ(line(1), textLine("Dear Sir,", 13));
  EXPECT_EQ(line(2), textLine("Yours faithfully", 13));
  EXPECT_EQ(line(3), textLine(""));
  EXPECT_EQ(line(4), textLine("J. Smith", 13));
  EXPECT_EQ(line(5), textLine("Body text.", 13));
  EXPECT_EQ(program().editor.currentLine(), 5);
  EXPECT_EQ(row(20, 4, 74).substr(2, 8), " F1 -TAB");  // the legend is back
  // One undo step takes it all out again.
  more({keyCtrlZ});
  EXPECT_EQ(line(2), textLine("Body text.", 13));
}

TEST_F(OtherLettersTest, ATitleInBothLibrariesIsAskedWhich) {
  type({keyCtrlO});
  typeTitle("TERMS");
  type({keyEnter});
  std::string asked;
  device().onWait = [&](Wait) { if (asked.empty() && row(22).find("IN BOTH LIBRARIES") != std::string::npos) asked = row(22); };
  edit({'p'});
  EXPECT_NE(asked, "");
  EXPECT_EQ(line(1), textLine("My own terms.", 13));
}

TEST_F(OtherLettersTest, AnUnknownTitleIsSaidAndEscLeavesTheLetterAsItWas) {
  const LetterBuffer before = program().letter;
  type({keyCtrlO});
  typeTitle("NOTHING");
  type({keyEnter});
  std::string said;
  device().onWait = [&](Wait) { if (row(22).find("NO LETTER") != std::string::npos) said = row(22); };
  edit({keyEsc});
  EXPECT_NE(said.find("NO LETTER OF EITHER LIBRARY HAS THIS TITLE"), std::string::npos);
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(row(20, 4, 74).substr(2, 8), " F1 -TAB");
}

TEST_F(OtherLettersTest, ALetterThatDoesNotFitIsRefusedWithTheLetterFullMessage) {
  for (int n = 3; n <= 149; ++n) program().letter.line(n) = textLine("x");
  const LetterBuffer before = program().letter;
  std::string message;
  device().onPause = [&] { if (message.empty()) message = row(25, 3, 72); };
  type({keyCtrlO});
  typeTitle("CLOSING");
  edit({keyEnter});
  EXPECT_EQ(message, "U N A B L E   T O   I N S E R T   A   L I N E  --  L E T T E R   F U L L");
  EXPECT_EQ(program().letter.lines, before.lines);
}

TEST_F(OtherLettersTest, CtrlSSavesANewPersonalLetterAndTheEditorGoesOnWithIt) {
  // A standard form loaded for editing, filled in, then saved as a letter of its own.
  useLibrary(standardLibrary);
  const auto standardBefore = listedLetters();
  Program& p = program();
  p.newLetter = false;
  p.list.pageTop = 1;
  p.list.selectedRow = 6;
  openSelectedLetter();
  type({keyEnd, ' ', 'X', keyCtrlS});
  typeTitle("terms");  // in use in the personal library: refused
  type({keyEnter});
  typeTitle("CLOSING FOR MR X");
  edit({keyEnter});
  EXPECT_EQ(context().kind, personalLibrary);
  auto personal = listedLetters();
  ASSERT_EQ(personal.count(title50("CLOSING FOR MR X")), 1u);
  EXPECT_EQ(personal[title50("CLOSING FOR MR X")].substr(0, 73), textLine("Yours faithfully X", 13));
  EXPECT_NE(row(1).find("CLOSING FOR MR X"), std::string::npos);
  // F8 now saves the new letter, not the form.
  more({'Y', keyF8});
  personal = listedLetters();
  EXPECT_EQ(personal[title50("CLOSING FOR MR X")].substr(0, 73), textLine("Yours faithfully XY", 13));
  useLibrary(standardLibrary);
  EXPECT_EQ(listedLetters(), standardBefore);
}
}  // namespace
