// Text the terminal pastes while the editor asks a one-line question (find, go to, a title):
// it goes into the question's field as typed, its line ends as blanks, and answers nothing.
// The person still presses Enter or Esc, and nothing of the paste reaches the letter.
#include <string>
#include <vector>

#include "editor/editor.h"
#include "editor/editor_commands.h"
#include "editor/find_commands.h"
#include "support/library_builder.h"

namespace {
class PastedAnswersTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    forgetFindMemory();
    useLibrary(personalLibrary);
    writeLibrary({{"CLOSING", {textLine("Yours faithfully", 13)}}});
    Program& p = program();
    p.letter.clear();
    p.letter.line(1) = textLine("Dear Sir,", 13);
    p.letter.line(2) = textLine("Body text.", 13);
    p.letter.line(3) = textLine("Line three.", 13);
    p.letterTitle = title50("OFFER");
    p.newLetter = true;
  }
  // The editor run over the keys until they are used up.
  void edit(const std::vector<Key>& keys) {
    for (Key k : keys) type({k});
    try {
      enterEditor();
    } catch (ScriptEnded&) {
    }
  }
  static std::vector<Key> pasted(std::string_view text) {
    std::vector<Key> keys{keyPasteStart};
    for (unsigned char c : text) keys.push_back(c == '\n' ? keyEnter : c);
    keys.push_back(keyPasteEnd);
    return keys;
  }
  static std::vector<Key> with(std::vector<Key> a, const std::vector<Key>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
};

struct PasteCase {
  const char* name;
  Key command;
  const char* paste;
  int rowOfField;          // where the pasted text shows
  const char* fieldShows;  // what of it shows there
};

class PasteIntoQuestionTest : public PastedAnswersTest, public ::testing::WithParamInterface<PasteCase> {};

TEST_P(PasteIntoQuestionTest, AnswersNothingAndLeavesTheLetterAlone) {
  const PasteCase& c = GetParam();
  const auto personalBefore = listedLetters();
  edit(with({c.command}, pasted(c.paste)));
  EXPECT_NE(row(c.rowOfField).find(c.fieldShows), std::string::npos) << row(c.rowOfField);
  // The question still stands: Esc leaves it, and the letter is as it was.
  type({keyEsc});
  try {
    Step s = Step::AwaitKey;
    while (s != Step::Leave) s = editorStep(s);
  } catch (ScriptEnded&) {
  }
  EXPECT_EQ(program().letter.line(1), textLine("Dear Sir,", 13));
  EXPECT_EQ(program().letter.line(2), textLine("Body text.", 13));
  EXPECT_EQ(program().letter.line(3), textLine("Line three.", 13));
  EXPECT_EQ(program().editor.currentLine(), 1);
  EXPECT_EQ(listedLetters(), personalBefore) << "nothing saved";
  EXPECT_EQ(row(c.rowOfField).find(c.fieldShows), std::string::npos) << "the legend is back";
}

INSTANTIATE_TEST_SUITE_P(
    Questions, PasteIntoQuestionTest,
    ::testing::Values(PasteCase{"Find", keyCtrlF, "Body\ntext\n", 20, "Body text"},
                      PasteCase{"GoTo", keyCtrlG, "3\n", 21, "3 "},
                      PasteCase{"SaveAs", keyCtrlS, "COPY\nX\n", 21, "COPY X"},
                      PasteCase{"InsertALetter", keyCtrlO, "CLOSING\n", 21, "CLOSING "}),
    [](const ::testing::TestParamInfo<PasteCase>& i) { return std::string(i.param.name); });

TEST_F(PastedAnswersTest, APastedFindTextIsFoundOnEnterAcrossTheLineEnd) {
  Program& p = program();
  p.letter.line(2) = textLine("Body", ' ');
  p.letter.line(3) = textLine("text here.", 13);
  edit(with(with({keyCtrlF}, pasted("Body\ntext")), {keyEnter}));
  EXPECT_EQ(program().editor.currentLine(), 2);
  EXPECT_EQ(program().editor.textColumn(), 1);
}
// A paste whose end mark never came (the terminal was made too small while it arrived) still
// leaves Esc to the person: it goes back to the letter, and the next question reads keys again.
TEST_F(PastedAnswersTest, EscLeavesAQuestionWhoseBeginningPasteNeverEnded) {
  edit({keyCtrlF, keyPasteStart, 'x', keyEsc, keyCtrlG, '2', keyEnter});
  EXPECT_EQ(program().editor.currentLine(), 2);
  EXPECT_EQ(program().letter.line(2), textLine("Body text.", 13));
}
}  // namespace
