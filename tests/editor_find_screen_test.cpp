// Find, replace, go to and counts on the editor's screen: the prompt over the legend and the
// legend back after it, the cursor on each match, what row 25 says, the question at each match
// with its count at the end, the undo steps replacing makes, and the window brought to a line.
#include <string>
#include <vector>

#include "editor/find_commands.h"
#include "support/editor_fixture.h"

namespace {
// The screen as it stood when a key was waited for.
struct Shot {
  // Both lists count from 0, so screen row r is at r - 1: rows[19] is row 20. Columns inside a
  // string are one lower than on the screen too.
  std::vector<std::string> rows;   // rows 1-25
  std::vector<std::string> pairs;  // their colour pairs (EditorTest::pairs)
};

// Runs keys through the editor and keeps the screen as it was before each one, so that a test can
// look at a prompt or question that is gone again by the end. The other helpers build key lists
// and read the cursor's place, the legend and the message on row 25.
class FindScreenTest : public EditorTest {
 protected:
  void SetUp() override {
    EditorTest::SetUp();
    // The last text and the prompt's options are kept from one find to the next. Without this a
    // test would depend on the ones before it; F9 asks for a text just when none is remembered.
    forgetFindMemory();
  }
  void TearDown() override {
    // The callback set in run refers to that function's local list, so it must not stay set once
    // the function is left, also when a test ends early.
    device().onWait = nullptr;
    EditorTest::TearDown();
  }
  // One key for each character; the callers pass plain ASCII text.
  static std::vector<Key> keysOf(std::string_view text) { return std::vector<Key>(text.begin(), text.end()); }
  // Runs the keys at the waiting editor; shots[i] is the screen when key i was waited for, and
  // the last one the screen once they are used up.
  std::vector<Shot> run(const std::vector<Key>& keys) {
    std::vector<Shot> shots;
    device().onWait = [&](Wait w) {
      // Waits of other kinds are skipped, or the shots would no longer have the same index as the
      // keys.
      if (w != Wait::Key) return;
      Shot s;
      for (int r = 1; r <= 25; ++r) {
        s.rows.push_back(row(r));
        s.pairs.push_back(pairs(r));
      }
      shots.push_back(s);
    };
    // The keys are queued here, and the empty press then lets the editor run through them. For n
    // keys there are normally n + 1 shots, the last taken when the editor waits and finds no more.
    for (Key k : keys) device().script.push_back(k);
    press({});
    device().onWait = nullptr;
    // Whatever a prompt or question writes over the legend stays inside the frame.
    for (const Shot& s : shots)
      for (int r = 20; r <= 23; ++r)
        EXPECT_EQ(s.rows[static_cast<size_t>(r - 1)].substr(2, 1) + s.rows[static_cast<size_t>(r - 1)].substr(77, 1),
                  "\xBA\xBA")
            << "row " << r << ": " << s.rows[static_cast<size_t>(r - 1)];
    return shots;
  }
  // Keys, text and more keys, one after the other.
  static std::vector<Key> then(std::vector<Key> a, const std::vector<Key>& b) {
    // The first list is taken by value, so the longer list is built in the copy and the caller's
    // own stays as it was.
    a.insert(a.end(), b.begin(), b.end());
    return a;
  }
  void find(std::string_view pattern) { run(then(then({keyCtrlF}, keysOf(pattern)), {keyEnter})); }
  // The list ends with the Enter after the replacement, so the next key is the first answer.
  // "smith" and "Lee" take 1 + 5 + 1 + 3 + 1 = 11 keys, and shots[11] shows the first question.
  std::vector<Key> replaceKeys(std::string_view pattern, std::string_view with) {
    return then(then(then(then({keyCtrlR}, keysOf(pattern)), {keyEnter}), keysOf(with)), {keyEnter});
  }
  // Text and colours together, so a legend put back with the right words in wrong colours is also
  // noticed.
  std::string legend() const {
    std::string out;
    for (int r = 20; r <= 23; ++r) out += row(r) + pairs(r);
    return out;
  }
  // A message of blanks alone becomes an empty string: the first erase takes everything, and the
  // second then starts at npos + 1, which is 0.
  static std::string trimmed(std::string m) {
    m.erase(0, m.find_first_not_of(' '));
    m.erase(m.find_last_not_of(' ') + 1);
    return m;
  }
  std::string message() const { return trimmed(row(25, 3, 76)); }
  // Line and column in the letter, not on the screen. cursorAt gives the screen's row and column,
  // so place "1:6" goes with cursor "3,10".
  std::string place() const { return std::to_string(ed().currentLine()) + ":" + std::to_string(ed().textColumn()); }
};

TEST_F(FindScreenTest, FindGoesToEachMatchAndWrapsSayingSo) {
  setLine(1, "Dear Mr Smith,", paragraphMark);
  setLine(3, "We thank Mr");
  setLine(4, "Smith for the order.", paragraphMark);
  open();
  const std::string before = legend();
  find("mr smith");
  EXPECT_EQ(place(), "1:6");
  EXPECT_EQ(message(), "MATCH 1 OF 2");
  EXPECT_EQ(pairs(25, 3, 76), std::string(76, 'h'));
  EXPECT_EQ(legend(), before) << "the legend is back as it was";
  EXPECT_EQ(cursorAt(), "3,10");
  pressOne(keyF9);
  EXPECT_EQ(place(), "3:10") << "over the line end of a paragraph";
  EXPECT_EQ(message(), "MATCH 2 OF 2");
  pressOne(keyF9);
  EXPECT_EQ(place(), "1:6");
  EXPECT_EQ(message(), "MATCH 1 OF 2  - ON FROM THE TOP OF THE LETTER");
  // Going back from the first match wraps the other way, so the same key pair passes through both
  // notes on row 25.
  pressOne(keyShiftF9);
  EXPECT_EQ(place(), "3:10");
  EXPECT_EQ(message(), "MATCH 2 OF 2  - ON FROM THE END OF THE LETTER");
  pressOne(keyRight);
  EXPECT_EQ(message(), "") << "the message goes with the next key";
  EXPECT_EQ(pairs(25, 3, 76), std::string(76, 'n'));
  EXPECT_EQ(place(), "3:11") << "and the key does what it does";
}

TEST_F(FindScreenTest, TheFirstFindTakesAMatchAtTheCursorAndNotFoundIsSaid) {
  setLine(1, "fee fie", paragraphMark);
  open();
  // The cursor already stands on the match at 1:1. A search that began after the cursor would have
  // to wrap to find it, and the message would say so.
  find("fee");
  EXPECT_EQ(place(), "1:1");
  EXPECT_EQ(message(), "MATCH 1 OF 1");
  const int beepsBefore = beeps();
  find("foe");
  EXPECT_EQ(message(), "\"foe\" NOT FOUND");
  EXPECT_EQ(beeps(), beepsBefore + 1);
  EXPECT_EQ(place(), "1:1");
}

TEST_F(FindScreenTest, EscLeavesThePromptWithTheLetterUntouched) {
  setLine(1, "fee fie", paragraphMark);
  // Insert mode puts its indicator on row 25, so the test can also see that leaving the prompt
  // brings that row back.
  open({keyIns});
  goTo(1, 3);
  const std::string before = legend();
  const std::string indicator = row(25);
  // shots[3] is taken when Esc is waited for, after "fi" was typed. The field starts at index 20
  // of the row and is 55 columns wide.
  std::vector<Shot> shots = run({keyCtrlF, 'f', 'i', keyEsc});
  EXPECT_EQ(shots[3].rows[19].substr(5, 5), "FIND:");
  EXPECT_EQ(shots[3].rows[19].substr(20, 3), "fi ") << "the text typed so far in its field";
  EXPECT_EQ(shots[3].pairs[19].substr(20, 55), std::string(55, 'n'));
  EXPECT_EQ(legend(), before);
  EXPECT_EQ(row(25), indicator);
  EXPECT_EQ(text(1), textLine("fee fie").substr(0, 72));
  EXPECT_EQ(place(), "1:3");
  EXPECT_EQ(cursorAt(), "3,7");
}

TEST_F(FindScreenTest, ThePromptShowsItsOptionsAndRemembersTheText) {
  setLine(1, "Smith smith Smithson", paragraphMark);
  open();
  // Match case and whole words on: only the second "smith" is one.
  std::vector<Shot> shots = run(then(then({keyCtrlF}, keysOf("smith")), {keyF2, keyF3, keyEnter}));
  EXPECT_NE(shots[1].rows[21].find(" F2  MATCH CASE: OFF"), std::string::npos) << shots[1].rows[21];
  EXPECT_NE(shots[1].rows[22].find(" Up  = Last text"), std::string::npos) << shots[1].rows[22];
  EXPECT_EQ(shots[1].pairs[21].substr(5, 4), "rrrr") << "the option's key as a key cap";
  EXPECT_NE(shots[8].rows[21].find("MATCH CASE: ON "), std::string::npos) << shots[8].rows[21];
  EXPECT_NE(shots[8].rows[21].find("WHOLE WORDS: ON "), std::string::npos) << shots[8].rows[21];
  EXPECT_EQ(place(), "1:7");
  EXPECT_EQ(message(), "MATCH 1 OF 1");
  // The next prompt keeps the options, and Up brings the text back; backwards from line 2.
  pressOne(keyDown);
  shots = run({keyCtrlF, keyUp, keyF2, keyF3, keyF4, keyEnter});
  EXPECT_EQ(shots[2].rows[19].substr(20, 6), "smith ") << shots[2].rows[19];
  EXPECT_EQ(place(), "1:13") << "the last match before line 2";
  EXPECT_EQ(message(), "MATCH 3 OF 3");
  pressOne(keyF9);
  EXPECT_EQ(place(), "1:7") << "F9 goes on the way the prompt set";
  pressOne(keyShiftF9);
  EXPECT_EQ(place(), "1:13") << "and Shift+F9 the other way";
}

TEST_F(FindScreenTest, F9BeforeAnyFindAsksForTheText) {
  setLine(1, "a fee", paragraphMark);
  open();
  std::vector<Shot> shots = run(then(then({keyF9}, keysOf("fee")), {keyEnter}));
  // shots[1] is the screen after F9 alone, so the prompt was opened by that key.
  EXPECT_NE(shots[1].rows[19].find("FIND:"), std::string::npos) << shots[1].rows[19];
  EXPECT_EQ(place(), "1:3");
}

// 'y' replaces the match shown, 'n' leaves it, 'a' replaces it and those after it, and Esc stops.
// A match left with 'n' isn't come back to: "no, then all the rest" keeps the first name and
// counts 2.
TEST_F(FindScreenTest, ReplaceAsksAtEachMatchAndCountsWhatItReplaced) {
  struct Case {
    const char* name;
    std::vector<Key> answers;
    const char* line1;
    const char* said;
  };
  const Case cases[] = {
      {"yes, no, yes", {'y', 'n', 'Y'}, "Lee, Smith, Lee.", "2 REPLACED"},
      {"no, then all the rest", {'n', 'a'}, "Smith, Lee, Lee.", "2 REPLACED"},
      {"yes, then stop", {'y', keyEsc}, "Lee, Smith, Smith.", "1 REPLACED"},
      {"stop at once", {keyEsc}, "Smith, Smith, Smith.", "0 REPLACED"},
  };
  for (const Case& c : cases) {
    resetConsole();
    forgetFindMemory();
    setLine(1, "Smith, Smith, Smith.", paragraphMark);
    open();
    const std::string before = legend();
    const int beepsBefore = beeps();
    std::vector<Key> keys = replaceKeys("smith", "Lee");
    const size_t question = keys.size();
    // An unknown key must leave the question standing, otherwise the answers after it would go to
    // the wrong matches.
    keys.push_back('x');  // no answer: a beep
    std::vector<Shot> shots = run(then(keys, c.answers));
    // The checks below index by question, so a run that ended early has to stop the test here.
    ASSERT_GT(shots.size(), question) << c.name;
    EXPECT_NE(shots[question].rows[21].find(" Y  = Replace it"), std::string::npos) << c.name;
    EXPECT_EQ(shots[question].pairs[2].substr(4, 6), "vvvvvn") << c.name << ": the match is shown reversed";
    EXPECT_EQ(beeps(), beepsBefore + 1) << c.name;
    EXPECT_EQ(text(1), textLine(c.line1).substr(0, 72)) << c.name;
    EXPECT_EQ(message(), c.said) << c.name;
    EXPECT_EQ(legend(), before) << c.name;
  }
}

TEST_F(FindScreenTest, EachReplacementIsAnUndoStepAndAllTheRestIsOne) {
  setLine(1, "cat cat cat cat", paragraphMark);
  open();
  // Two single answers and then 'a' for the last two make three undo steps for four replacements.
  // The first Ctrl+Z therefore takes back two words at once, the next two take back one each.
  run(then(replaceKeys("cat", "dog"), {'y', 'y', 'a'}));
  EXPECT_EQ(message(), "4 REPLACED");
  EXPECT_EQ(text(1), textLine("dog dog dog dog").substr(0, 72));
  for (const char* expected : {"dog dog cat cat", "dog cat cat cat", "cat cat cat cat"}) {
    pressOne(keyCtrlZ);
    EXPECT_EQ(text(1), textLine(expected).substr(0, 72));
  }
  const int beepsBefore = beeps();
  pressOne(keyCtrlZ);
  EXPECT_EQ(beeps(), beepsBefore + 1) << "nothing more to take back";
}

TEST_F(FindScreenTest, AReplacementPastColumn72RefillsItsParagraphAlone) {
  const std::string first = std::string(50, 'a') + " Smyth and more words";  // 71 columns
  setLine(1, first);
  setLine(2, "end here.", paragraphMark);
  setLine(3, "Second  paragraph, Smyth", paragraphMark);
  open();
  run(then(replaceKeys("smyth", "Smithsonian"), {'y', keyEsc}));
  EXPECT_EQ(text(1), textLine(std::string(50, 'a') + " Smithsonian and more").substr(0, 72));
  EXPECT_EQ(line(2), textLine("words end here.", paragraphMark));
  EXPECT_EQ(line(3), textLine("Second  paragraph, Smyth", paragraphMark)) << "the next paragraph is as it was";
  EXPECT_EQ(message(), "1 REPLACED");
}

TEST_F(FindScreenTest, BackwardsReplacingStartsWithTheMatchBeforeTheCursor) {
  setLine(1, "Smith, Smith, Smith.", paragraphMark);
  open();
  goTo(1, 10);
  // The matches start at columns 1, 8 and 15. From column 10 backwards the one at 8 comes first,
  // although it reaches past the cursor. Then comes the one at 1, and after the wrap the one at
  // 15, so the answers y, n, y leave just the first name.
  run(then(then(then({keyCtrlR}, keysOf("smith")), {keyF4, keyEnter}), then(keysOf("Lee"), {keyEnter, 'y', 'n', 'y'})));
  EXPECT_EQ(text(1), textLine("Smith, Lee, Lee.").substr(0, 72)) << "the one at 8, not before it, then the last";
  EXPECT_EQ(message(), "2 REPLACED");
}

TEST_F(FindScreenTest, EscAtTheReplacementLeavesTheLetterUntouched) {
  setLine(1, "Smith", paragraphMark);
  open();
  const std::string before = legend();
  // Esc at the second prompt gives up the whole command, so no count is shown, unlike Esc at a
  // question, which says "0 REPLACED".
  run(then(then(then({keyCtrlR}, keysOf("smith")), {keyEnter}), then(keysOf("Lee"), {keyEsc})));
  EXPECT_EQ(text(1), textLine("Smith").substr(0, 72));
  EXPECT_EQ(legend(), before);
  EXPECT_EQ(message(), "");
}

TEST_F(FindScreenTest, AReplacementThatNoLongerFitsStopsAndSaysSo) {
  for (int n = 1; n <= letterLines; ++n) setLine(n, "Smyth lives here", paragraphMark);
  // The line has 67 columns and would get 73, one too many, so the paragraph needs a second line.
  // With text on every line there is none to give.
  setLine(1, std::string(61, 'a') + " Smyth", paragraphMark);
  open();
  const int beepsBefore = beeps();
  // 'a' would go through all the matches, but the first does not fit and ends the run. The shorter
  // lines below, where the word would fit, are not tried.
  run(then(replaceKeys("smyth", "Smithsonian"), {'a'}));
  EXPECT_EQ(text(1), textLine(std::string(61, 'a') + " Smyth").substr(0, 72)) << "a refill needs a line more";
  EXPECT_EQ(message(), "0 REPLACED  - THE LETTER IS FULL: THE NEXT ONE DOES NOT FIT");
  EXPECT_EQ(beeps(), beepsBefore + 1);
}

TEST_F(FindScreenTest, GoToTheFirstTheLastAndANumberedLine) {
  setLine(1, "first", paragraphMark);
  setLine(40, "the last words", paragraphMark);
  open();
  pressOne(keyCtrlEnd);
  EXPECT_EQ(place(), "40:15");
  EXPECT_EQ(ed().topLine, 40);
  EXPECT_EQ(row(3, 5, 14), "the last words");
  pressOne(keyCtrlHome);
  EXPECT_EQ(place(), "1:1");
  EXPECT_EQ(ed().topLine, 1);
  const std::string before = legend();
  const int beepsBefore = beeps();
  // Enter on 151 beeps and the prompt stays open with its digits. Two backspaces leave the '1',
  // and "44" after it makes 144.
  std::vector<Shot> shots = run({keyCtrlG, '1', '5', '1', keyEnter, keyBackspace, keyBackspace, '4', '4', keyEnter});
  EXPECT_NE(shots[1].rows[20].find("GO TO LINE:"), std::string::npos) << shots[1].rows[20];
  EXPECT_EQ(beeps(), beepsBefore + 1) << "151 is no line";
  EXPECT_EQ(place(), "144:1");
  EXPECT_EQ(ed().topLine, lastTopLine);
  EXPECT_EQ(ed().cursorRow, 144 - lastTopLine + 3);
  EXPECT_EQ(legend(), before);
  // A line inside the window: only the cursor moves.
  run({keyCtrlG, '1', '4', '0', keyEnter});
  EXPECT_EQ(place(), "140:1");
  EXPECT_EQ(ed().topLine, lastTopLine);
  // Esc leaves the prompt where the cursor was.
  run({keyCtrlG, '3', keyEsc});
  EXPECT_EQ(place(), "140:1");
  EXPECT_EQ(legend(), before);
}

TEST_F(FindScreenTest, CountsStandOnRow25UntilTheNextKey) {
  setLine(1, "Dear Mr Smith,", paragraphMark);
  setLine(3, "Thank you.", paragraphMark);
  setLine(4, std::string(), topOfPageMark);
  program().letter.line(4) = topOfPageLine();
  setLine(5, "Yours", paragraphMark);
  open({keyIns});
  pressOne(keyCtrlW);
  EXPECT_EQ(message(), "5 LINES  6 WORDS  29 CHARACTERS  2 PAGES  ON PAGE 1");
  goTo(5, 1);
  EXPECT_EQ(trimmed(row(25)), "I N S E R T   M O D E") << "the indicator is back after the message";
  pressOne(keyCtrlW);
  EXPECT_EQ(message(), "5 LINES  6 WORDS  29 CHARACTERS  2 PAGES  ON PAGE 2");
}
}  // namespace

namespace {
// A replacement, then a paste and a deletion of a selection right after it: each is its own
// step, taken back and done again in turn.
TEST_F(FindScreenTest, AReplaceThenAPasteThenACutAreThreeSteps) {
  setLine(1, "cat and bird", paragraphMark);
  // The program keeps its clipboard apart from the letter, so it is emptied to make sure that what
  // is pasted was copied here.
  program().clipboard = {};
  open();
  run(then(replaceKeys("cat", "dog"), {'a'}));
  EXPECT_EQ(text(1).substr(0, 12), "dog and bird");
  // Three Shift+Right select "dog", Ctrl+C copies it and End drops the selection before the paste,
  // so the word is added at the end and replaces nothing. Copying changes no text and makes no
  // undo step.
  run({keyHome, keyShiftRight, keyShiftRight, keyShiftRight, keyCtrlC, keyEnd, keyCtrlV});
  EXPECT_EQ(text(1).substr(0, 15), "dog and birddog");
  run({keyHome, keyShiftRight, keyShiftRight, keyShiftRight, keyShiftRight, keyDel});
  EXPECT_EQ(text(1).substr(0, 12), "and birddog ");
  // Newest first on the way back: the deletion, the paste, the replacement. Ctrl+Y then does them
  // again in the order they were made.
  for (const char* expected : {"dog and birddog", "dog and bird   ", "cat and bird   "}) {
    pressOne(keyCtrlZ);
    EXPECT_EQ(text(1).substr(0, 15), expected);
  }
  for (const char* expected : {"dog and bird   ", "dog and birddog", "and birddog    "}) {
    pressOne(keyCtrlY);
    EXPECT_EQ(text(1).substr(0, 15), expected);
  }
}
}  // namespace
