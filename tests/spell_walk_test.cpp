// The editor's spelling walk with the real helper and the en_US dictionary: the question on
// rows 20 to 23, replacing by number (with word carry, taken back by Ctrl+Z), a typed
// replacement, skipping, skipping every copy, adding to the package's word list, Esc, the wrap
// past the letter's end, and a helper that dies or hangs half-way.
#include <signal.h>
#include <sys/wait.h>

#include <vector>

#include "spell/spell_helper.h"
#include "spell/spell_walk.h"
#include "spell/word_list.h"
#include "support/editor_fixture.h"
#include "support/spelling.h"

namespace {

class SpellWalkTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    makePackage();
  }
  void TearDown() override {
    device().onWait = nullptr;
    EditorTest::TearDown();
  }
  // Row 20's text at every key wait of the walk (what the question was about).
  void recordQuestions() {
    device().onWait = [this](Wait kind) {
      if (kind == Wait::Key && row(20).find("NOT IN") != std::string::npos) questions.push_back(panelRow(20));
    };
  }
  static std::string trimmed(std::string s) {
    s.erase(0, s.find_first_not_of(' '));
    s.erase(s.find_last_not_of(' ') + 1);
    return s;
  }
  std::string message() const { return trimmed(row(25)); }
  std::string panelRow(int r) const { return trimmed(row(r, 4, 74)); }
  std::vector<std::string> questions;
  SpellingSetting setting{"en_US"};
};

TEST_F(SpellWalkTest, TheQuestionShowsTheWordItsDictionaryItsPlaceAndTheSuggestions) {
  setLine(1, "Thank you for teh letter.", paragraphMark);
  std::string whileLoading;
  device().onWait = [&](Wait kind) {
    if (kind == Wait::Helper && whileLoading.empty()) whileLoading = message();
  };
  open({keyCtrlT});
  EXPECT_EQ(whileLoading, "LOADING THE en_US DICTIONARY");  // shown while the helper starts
  EXPECT_EQ(message(), "");
  EXPECT_EQ(panelRow(20), "WORD 1 NOT IN en_US: teh");
  EXPECT_EQ(panelRow(21), "1 the   2 eh   3 teth   4 tech   5 tee   6 tea   7 ten   8 ter");
  EXPECT_EQ(panelRow(23), "Space -SKIP   F1 -SKIP ALL   F2 -ADD TO LIST   Esc -STOP   OR TYPE");
  EXPECT_EQ(pairs(3, 19, 3), "vvv");  // the word reversed in the window
  EXPECT_EQ(pairs(21, 5, 3), "rrr");  // a number as a key cap
  EXPECT_EQ(cursorAt(), "3,19");
}

TEST_F(SpellWalkTest, ANumberReplacesWithWordCarryAsOneUndoStep) {
  std::string full = "We shall accomodate you and your party in the hall and the garden rooms,";
  ASSERT_EQ(full.size(), 72u);
  setLine(1, full);
  setLine(2, "as agreed.", paragraphMark);
  setLine(3, "Yours", paragraphMark);
  const LetterBuffer before = program().letter;
  open({keyCtrlT, '1'});
  EXPECT_EQ(text(1), textLine("We shall accommodate you and your party in the hall and the garden").substr(0, 72));
  EXPECT_EQ(line(2), textLine("rooms, as agreed.", paragraphMark));
  EXPECT_EQ(line(3), textLine("Yours", paragraphMark));
  EXPECT_EQ(message(), "SPELLING DONE: 1 WORD CHANGED, 0 SKIPPED");
  EXPECT_EQ(panelRow(20).substr(0, 7), "F1 -TAB");  // the legend is back
  EXPECT_EQ(cursorAt(), "3,5");                   // where the walk began
  press({'x'});  // the next key takes the message away and is typed as ever
  EXPECT_EQ(message(), "");
  press({keyCtrlZ, keyCtrlZ});
  EXPECT_EQ(program().letter.lines, before.lines);
}

TEST_F(SpellWalkTest, ATypedReplacementGoesInWithEnter) {
  setLine(1, "Thank you for teh letter.", paragraphMark);
  std::vector<std::string> typing;
  device().onWait = [&](Wait kind) {
    if (kind == Wait::Key && panelRow(21).rfind("REPLACE", 0) == 0) typing.push_back(panelRow(21));
  };
  open({keyCtrlT, 't', 'h', 'x', keyBackspace, 'e', 'e', keyEnter});
  EXPECT_EQ(typing, (std::vector<std::string>{"REPLACE WITH: t", "REPLACE WITH: th", "REPLACE WITH: thx",
                                              "REPLACE WITH: th", "REPLACE WITH: the", "REPLACE WITH: thee"}));
  device().onWait = nullptr;
  EXPECT_EQ(line(1), textLine("Thank you for thee letter.", paragraphMark));
  // Esc while typing goes back to the question; a second Esc stops.
  setLine(1, "Thank you for teh letter.", paragraphMark);
  press({keyCtrlT, 'q', keyEsc, keyEsc});
  EXPECT_EQ(line(1), textLine("Thank you for teh letter.", paragraphMark));
  EXPECT_EQ(message(), "SPELLING STOPPED: 0 WORDS CHANGED, 0 SKIPPED");
}

TEST_F(SpellWalkTest, SpaceSkipsOneAndF1EveryCopyForTheRun) {
  setLine(1, "teh cat and teh dog", paragraphMark);
  setLine(2, "teh end wrld", paragraphMark);
  recordQuestions();
  open({keyCtrlT, ' ', keyF1, ' '});
  EXPECT_EQ(questions, (std::vector<std::string>{"WORD 1 NOT IN en_US: teh", "WORD 2 NOT IN en_US: teh",
                                                 "WORD 3 NOT IN en_US: wrld"}));
  EXPECT_EQ(message(), "SPELLING DONE: 0 WORDS CHANGED, 4 SKIPPED");
  questions.clear();
  press({keyCtrlT, ' '});  // teh stays skipped; wrld is asked again
  EXPECT_EQ(questions, (std::vector<std::string>{"WORD 1 NOT IN en_US: wrld"}));
}

TEST_F(SpellWalkTest, F2AddsTheWordToThePackagesListForEveryLaterWalk) {
  setLine(1, "Zorbleck and Quimby", paragraphMark);
  writeFile("spelling.words", "Aardvarkian\n");
  open({keyCtrlT, keyF2, keyF2});
  EXPECT_EQ(readFile("spelling.words"), "Aardvarkian\nQuimby\nZorbleck\n");
  endSpellHelper();  // a fresh helper, as in another run
  press({keyCtrlT});
  EXPECT_EQ(message(), "SPELLING (en_US): NO UNKNOWN WORDS");
}

TEST_F(SpellWalkTest, EscStopsHalfWayKeepingWhatWasChanged) {
  setLine(1, "Thank you for teh letter of the", paragraphMark);
  setLine(2, "fifth, about the wrld.", paragraphMark);
  open({keyCtrlT, '1', keyEsc});
  EXPECT_EQ(line(1), textLine("Thank you for the letter of the", paragraphMark));
  EXPECT_EQ(line(2), textLine("fifth, about the wrld.", paragraphMark));
  EXPECT_EQ(message(), "SPELLING STOPPED: 1 WORD CHANGED, 0 SKIPPED");
  EXPECT_EQ(cursorAt(), "4,22");  // on the word it stopped at
}

TEST_F(SpellWalkTest, TheWalkGoesOnPastTheEndFromTheStartUpToWhereItBegan) {
  setLine(1, "wrld one", paragraphMark);
  setLine(3, "teh three", paragraphMark);
  setLine(30, "speling thirty", paragraphMark);
  recordQuestions();
  open({keyDown, keyDown, keyRight, keyCtrlT, ' ', ' ', ' '});
  EXPECT_EQ(questions, (std::vector<std::string>{"WORD 1 NOT IN en_US: teh", "WORD 2 NOT IN en_US: speling",
                                                 "WORD 3 NOT IN en_US: wrld"}));
  EXPECT_EQ(message(), "SPELLING DONE: 0 WORDS CHANGED, 3 SKIPPED");
  EXPECT_EQ(ed().topLine, 1);
  EXPECT_EQ(cursorAt(), "5,6");
}

TEST_F(SpellWalkTest, AHelperThatDiesOrHangsCostsTheWalkNotTheLetter) {
  for (int sig : {SIGKILL, SIGSTOP}) {
    SCOPED_TRACE(sig);
    spellPatienceSeconds() = 0.3;
    setLine(1, "Thank you for teh letter.", paragraphMark);
    setLine(2, "The wrld.", paragraphMark);
    bool signalled = false;
    device().onWait = [&](Wait kind) {
      if (kind == Wait::Key && !signalled && spellHelperPid() > 0 && row(20).find("NOT IN") != std::string::npos) {
        ::kill(spellHelperPid(), sig);
        signalled = true;
      }
    };
    open({keyCtrlT, '1'});
    ASSERT_TRUE(signalled);
    EXPECT_EQ(line(1), textLine("Thank you for the letter.", paragraphMark));
    EXPECT_EQ(line(2), textLine("The wrld.", paragraphMark));
    EXPECT_EQ(message(), "SPELLING STOPPED: THE HELPER ENDED OR HUNG; 1 WORD CHANGED, 0 SKIPPED");
    EXPECT_EQ(spellHelperPid(), -1);
    EXPECT_EQ(panelRow(20).substr(0, 7), "F1 -TAB");
    device().onWait = nullptr;
    // The next walk starts a helper afresh.
    press({keyCtrlT, keyEsc});
    EXPECT_GT(spellHelperPid(), 0);
    EXPECT_EQ(message(), "SPELLING STOPPED: 0 WORDS CHANGED, 0 SKIPPED");
    endSpellHelper();
  }
}

TEST_F(SpellWalkTest, WithoutTheDictionaryRow25NamesThePackageAndNothingChanges) {
  SpellingSetting missing("sv_SE");
  setLine(1, "Thank you for teh letter.", paragraphMark);
  const LetterBuffer before = program().letter;
  open({keyF12});
  EXPECT_EQ(message(), "NO sv_SE DICTIONARY: INSTALL hunspell-sv OR SET LETTERS_DICTIONARY");
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(spellHelperPid(), -1);
  // A setting that names no dictionary is said, not passed over.
  SpellingSetting unusable("../../etc/x");
  press({keyCtrlT});
  EXPECT_EQ(message(), "LETTERS_DICTIONARY NAMES NO DICTIONARY: NAME ONE SUCH AS en_GB");
  ::unsetenv("LETTERS_DICTIONARY");
  writeFile("spelling.conf", "dictionary = en GB\n");
  press({keyCtrlT});
  EXPECT_EQ(message(), "spelling.conf HAS A MISTAKE: letters --check SAYS WHICH");
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(spellHelperPid(), -1);
}

}  // namespace

namespace {
// A word pasted at the question is a replacement of one's own, its blanks and digits with it:
// it neither picks a suggestion nor skips, and Enter is still to be pressed.
TEST_F(SpellWalkTest, APastedWordIsAReplacementOfOnesOwn) {
  setLine(1, "Thank you for teh letter.", paragraphMark);
  open({keyCtrlT, keyPasteStart, ' ', '1', ' ', 'x', '\r', keyPasteEnd});
  EXPECT_EQ(panelRow(21), "REPLACE WITH: 1 x");
  EXPECT_EQ(line(1), textLine("Thank you for teh letter.", paragraphMark));
  press({keyCtrlT, keyPasteStart, 't', 'h', 'e', keyPasteEnd, keyEnter});
  EXPECT_EQ(line(1), textLine("Thank you for the letter.", paragraphMark));
}
}  // namespace
