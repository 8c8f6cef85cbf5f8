// F5 on the letter list: the title entry, the questions for the form's fields with Up, Down
// and Esc, and the editor's letter filled in as a new personal letter; the form never changes.
#include <gtest/gtest.h>

#include <string>

#include "library/letter_list.h"
#include "library/library_screens.h"
#include "merge/fields.h"
#include "support/library_builder.h"

namespace {

constexpr char P = paragraphMark;

class FillInTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"PLAIN NOTE", {textLine("No fields here", P)}},
                  {"PAYMENT REMINDER",
                   {textLine("{{Date}}", P), textLine("{{Name}}", P), textLine("{{Street 2}}", P), textLine("", P),
                    textLine("Dear {{Name}}, we miss {{Amount|a payment}}.", P)}}});
    before = snapshot();
  }
  Next runList() {
    try {
      return showLetterList();
    } catch (const ScriptEnded&) {
      return stillShown;
    }
  }
  static constexpr Next stillShown = static_cast<Next>(-1);
  // 150 lines: a value that makes the first paragraph two lines passes line 150.
  static std::vector<std::string> fullForm() {
    std::vector<std::string> lines{textLine("{{Word}} end", P)};
    for (int i = 2; i <= letterLines; ++i) lines.push_back(textLine("line", P));
    return lines;
  }
  // The full form chosen with F5 and a value typed that makes its first paragraph two lines.
  void typeTooLongValue() {
    writeLibrary({{"FULL FORM", fullForm()}});
    type({keyF5});
    typeText("full");
    type({keyEnter});
    typeText(std::string(35, 'a') + " " + std::string(35, 'b'));
    type({keyEnter});
  }

  std::map<std::string, std::string> before;
};

TEST_F(FillInTest, TheQuestionsOnRows20To22) {
  type({keyDown, keyF5});
  typeText("reminder for ann");
  type({keyEnter});
  typeText("Ann Lee");
  type({keyEnter, keyUp, keyEnd});  // back to the first field: its value is kept
  typeText("-Smith");
  type({keyDown});
  typeText("x");  // a value typed for Street 2, then taken out again
  type({keyBackspace});
  EXPECT_EQ(runList(), stillShown);
  EXPECT_EQ(row(1, 58, 21), "FILL IN A FORM/LETTER");
  EXPECT_EQ(row(12, 16, 16), "reminder for ann");
  EXPECT_EQ(row(16, 21, 40), "Type each field's value and press Enter.");
  EXPECT_EQ(row(20), "  FIELD 2 OF 3:  Street 2" + std::string(55, ' '));
  EXPECT_EQ(row(21, 3, 74), "<" + std::string(72, ' ') + ">");
  EXPECT_EQ(console().row, 21);
  EXPECT_EQ(console().col, 4);
  EXPECT_NE(row(22).find(" UP/DOWN -PREVIOUS/NEXT FIELD"), std::string::npos);
  EXPECT_NE(row(22).find(" ENTER -NEXT FIELD"), std::string::npos);
}

TEST_F(FillInTest, TheEditorOpensOnTheFilledLetterAsANewPersonalLetter) {
  type({keyDown, keyF5});
  typeText("reminder for ann");
  type({keyEnter});
  typeText("Ann Lee");
  type({keyEnter, keyUp, keyEnd});
  typeText("-Smith");
  type({keyDown, keyEnter, keyEnter});
  EXPECT_EQ(runList(), Next::Editor);
  const Program& p = program();
  EXPECT_TRUE(p.newLetter);
  EXPECT_EQ(p.library.kind, personalLibrary);
  EXPECT_EQ(p.library.libraryTitle, "PERSONAL FORMS/LETTERS");
  EXPECT_EQ(p.letterTitle, title50("REMINDER FOR ANN"));
  EXPECT_EQ(p.letter.line(1), textLine(todaysDate(), P));
  EXPECT_EQ(p.letter.line(2), textLine("Ann Lee-Smith", P));
  EXPECT_EQ(p.letter.line(3), textLine("", P));  // the empty Street 2 line left out
  EXPECT_EQ(p.letter.line(4), textLine("Dear Ann Lee-Smith, we miss a payment.", P));
  EXPECT_TRUE(isBlankLine(p.letter.line(5)));
  EXPECT_EQ(snapshot(), before);  // nothing written yet, the form least of all
}

TEST_F(FillInTest, EscCancelsAtTheTitleAndAtAQuestion) {
  for (bool atQuestion : {false, true}) {
    type({keyDown, keyF5});
    if (atQuestion) {
      typeText("new");
      type({keyEnter});
      typeText("Ann");
      type({keyEnter, keyUp, keyUp});  // Up on the first field beeps
    }
    type({keyEsc});
    const int beepsBefore = beeps();
    EXPECT_EQ(runList(), stillShown) << atQuestion;
    EXPECT_EQ(beeps() - beepsBefore, atQuestion ? 1 : 0);
    // The list again, on the form, with the library it showed.
    EXPECT_EQ(row(21, 21, 40), "Select a form or letter and press Enter.");
    EXPECT_EQ(row(7, 16, 16), "PAYMENT REMINDER");
    EXPECT_EQ(program().library.kind, standardLibrary);
    EXPECT_EQ(program().list.selectedRow, 7);
    EXPECT_FALSE(program().newLetter);
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(FillInTest, ALetterWithoutFieldsSaysSo) {
  type({keyF5});
  EXPECT_EQ(runList(), stillShown);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(row(21, 21, 40), "Select a form or letter and press Enter.");
  EXPECT_EQ(row(23, 1, 15), "  Esc -BACK UP ");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(FillInTest, AValueThatMakesTheLetterTooLongIsAskedAgain) {
  typeTooLongValue();
  EXPECT_EQ(runList(), stillShown);
  EXPECT_EQ(row(20, 3, 20), "FIELD 1 OF 1:  Word ");
  EXPECT_EQ(row(21, 4, 71), std::string(35, 'a') + " " + std::string(35, 'b'));
  EXPECT_GE(beeps(), 1);
}

TEST_F(FillInTest, AShortenedValueThenFits) {
  typeTooLongValue();
  for (int i = 0; i < 36; ++i) type({keyBackspace});
  type({keyEnter});
  EXPECT_EQ(runList(), Next::Editor);
  EXPECT_EQ(program().letter.line(1), textLine(std::string(35, 'a') + " end", P));
}

TEST_F(FillInTest, AFormWithOnlyTheDateAsksNothingAfterTheTitle) {
  writeLibrary({{"DATED NOTE", {textLine("Leeds, {{date}}", P)}}});
  type({keyF5});
  typeText("note");
  type({keyEnter});
  EXPECT_EQ(runList(), Next::Editor);
  EXPECT_EQ(program().letter.line(1), textLine("Leeds, " + todaysDate(), P));
}

}  // namespace

namespace {
// An address pasted into a field is that field's value, its line ends blanks: it answers no
// other field and opens no letter.
TEST_F(FillInTest, APastedValueStaysInItsField) {
  type({keyDown, keyF5});
  typeText("reminder for ann");
  type({keyEnter, keyPasteStart});
  typeText("Ann Lee\r5 Main St\r\r");
  type({keyPasteEnd});
  EXPECT_EQ(runList(), stillShown);
  EXPECT_EQ(row(20).substr(0, 25), "  FIELD 1 OF 3:  Name    ");
  EXPECT_EQ(row(21, 4, 20), "Ann Lee 5 Main St   ");
  EXPECT_EQ(snapshot(), before);
}
}  // namespace
