// Typing in overwrite and insert mode: what the letter holds afterwards, where the cursor
// stands, which cells are drawn, and the letter-full messages with their colours and pauses.
#include <string>

#include "support/editor_fixture.h"

namespace {
// Text whose last word ends at text column `end`, after a blank.
std::string wordEndingAt(const std::string& word, int end) {
  // The filler is 44 characters, so resize pads it with blanks up to where the word starts. With
  // "WORD" and end 71 it grows to 67, and the word fills columns 68 to 71. An end that leaves less
  // than 44 would cut the filler. An empty word with end 67 gives what remains of the line once
  // "WORD" has been carried away.
  std::string s = "Dear Sir, we write to tell you about the new";
  s.resize(static_cast<size_t>(end) - word.size(), ' ');
  return s + word;
}

class EditorTypingTest : public EditorTest {
 protected:
  // The message row as it stood at the first pause, and how long the pauses took.
  void watchPauses() {
    // Only the first pause is recorded, since the row may be blanked again before the key is done.
    // The callback captures this, and clearing messageAtPause arms it for another recording.
    device().onPause = [this] {
      if (messageAtPause.empty()) {
        messageAtPause = row(25);
        pairsAtPause = pairs(25);
      }
    };
  }
  std::string messageAtPause, pairsAtPause;
};

TEST_F(EditorTypingTest, OverwriteReplacesTheCharacterAndKeepsTheMark) {
  setLine(1, "abcdefghijklmn", paragraphMark);
  open();
  goTo(1, 10);
  poisonScreen();
  pressOne('Z');
  EXPECT_EQ(line(1), textLine("abcdefghiZklmn", paragraphMark));
  EXPECT_EQ(ed().textColumn(), 11);
  EXPECT_EQ(row(3, 14, 1), "Z");
  // After poisonScreen a '?' stands for a cell not drawn since. Text column 10 is screen column
  // 14, so 13 + 1 + 66 cells show that only the typed one was drawn.
  EXPECT_EQ(pairs(3), std::string(13, '?') + "n" + std::string(66, '?'));
}

TEST_F(EditorTypingTest, OverwriteAtColumn72WithTextBelowSplitsTheWord) {
  setLine(1, std::string(71, 'a'));
  setLine(2, "below");
  open();
  goTo(1, 72);
  pressOne('b');
  EXPECT_EQ(text(1), std::string(71, 'a') + "b");
  // The line has no blank to break at, so the "b" stays in column 72 and only the cursor moves
  // down; the text below must not be pushed or overwritten.
  EXPECT_EQ(line(2), textLine("below"));
  EXPECT_EQ(ed().currentLine(), 2);
  EXPECT_EQ(ed().textColumn(), 1);
}

TEST_F(EditorTypingTest, OverwriteCarryRewritesOnlyTheWordsCells) {
  setLine(1, wordEndingAt("WORD", 71), paragraphMark);
  open();
  goTo(1, 72);
  poisonScreen();
  pressOne('S');
  EXPECT_EQ(line(1), textLine(wordEndingAt("", 67), paragraphMark));
  EXPECT_EQ(line(2), textLine("WORDS"));
  EXPECT_EQ(ed().currentLine(), 2);
  EXPECT_EQ(ed().textColumn(), 6);
  EXPECT_EQ(row(3, 72, 5), "     ");
  EXPECT_EQ(row(4, 5, 5), "WORDS");
  // The word with its new letter took text columns 68 to 72, which are screen columns 72 to 76: 71
  // cells untouched, five blanked, four untouched.
  EXPECT_EQ(pairs(3), std::string(71, '?') + "nnnnn" + std::string(4, '?'));
  EXPECT_EQ(pairs(4), std::string(4, '?') + "nnnnn" + std::string(71, '?'));
}

TEST_F(EditorTypingTest, OverwriteCarryOnRow18ScrollsTheWindow) {
  setLine(16, wordEndingAt("WORD", 71));
  open();
  goTo(16, 72);
  pressOne('S');
  EXPECT_EQ(ed().topLine, 2);
  EXPECT_EQ(ed().cursorRow, 18);
  EXPECT_EQ(row(18, 5, 5), "WORDS");
  EXPECT_EQ(cell(18, 10).attr, reversedNormal());
}

TEST_F(EditorTypingTest, OverwriteAtColumn72OfALineWithoutBlanksDropsItsMark) {
  setLine(1, std::string(72, 'x'), paragraphMark);
  open();
  goTo(1, 72);
  pressOne('y');
  EXPECT_EQ(line(1), textLine(std::string(71, 'x') + "y"));
  EXPECT_TRUE(isBlankLine(line(2)));
  // Screen column 77 is the mark's cell, just after text column 72; it must be blanked along with
  // the mark in the letter.
  EXPECT_EQ(row(3, 77, 1), " ");
  EXPECT_EQ(ed().currentLine(), 2);
  EXPECT_EQ(ed().textColumn(), 1);
}

TEST_F(EditorTypingTest, OverwriteAtColumn72OfLine150StaysOnLine150) {
  open();
  goTo(150, 72);
  pressOne('q');
  EXPECT_EQ(line(150), textLine(std::string(71, ' ') + "q"));
  EXPECT_EQ(ed().currentLine(), 150);
  EXPECT_EQ(ed().textColumn(), 1);
  EXPECT_EQ(ed().topLine, 135);
}

TEST_F(EditorTypingTest, OverwriteCarryOfTheAnchorRaisesAnchorLine) {
  setLine(1, wordEndingAt(std::string("AB") + anchorMark + "D", 71));
  ed().anchorLine = 1;
  open();
  goTo(1, 72);
  pressOne('E');
  EXPECT_EQ(line(2), textLine(std::string("AB") + anchorMark + "DE"));
  // The mark travels inside the carried word, so the recorded line number must follow it from 1 to
  // 2.
  EXPECT_EQ(ed().anchorLine, 2);
}

TEST_F(EditorTypingTest, RefusedCharactersBeepAndChangeNothing) {
  program().letter.line(2) = topOfPageLine();
  setLine(1, "keep");
  open();
  // Two control characters (Tab is the tab key), 127, 255 (the no-break space) and a
  // character the code page lacks.
  for (Key k : {Key{28}, Key{127}, Key{31}, Key{255}, Key{keyUnnamed}}) pressOne(k);
  pressOne(keyDown);
  pressOne('a');
  pressOne(keyIns);
  pressOne('a');
  EXPECT_EQ(beeps(), 7);
  EXPECT_EQ(line(1), textLine("keep"));
  EXPECT_EQ(line(2), topOfPageLine());
}

TEST_F(EditorTypingTest, InsKeyShowsAndBlanksTheIndicator) {
  open();
  printAt(25, 1, "xx");  // cells the indicator's blanking leaves alone
  printAt(25, 79, "yy");
  pressOne(keyIns);
  EXPECT_EQ(ed().insertMode, 1);
  EXPECT_EQ(row(25, 30, 21), "I N S E R T   M O D E");
  EXPECT_EQ(pairs(25, 30, 21), std::string(21, 'r'));
  pressOne(keyPgDn);  // window drawing leaves row 25 alone
  EXPECT_EQ(row(25, 30, 21), "I N S E R T   M O D E");
  pressOne(keyIns);
  EXPECT_EQ(ed().insertMode, 0);
  // Blanking covers columns 3 to 78, more than the indicator's own 30 to 50, and spares two cells
  // at either end.
  EXPECT_EQ(row(25), "xx" + std::string(76, ' ') + "yy");
  EXPECT_EQ(pairs(25, 3, 76), std::string(76, 'n'));
}

TEST_F(EditorTypingTest, InsertPushesTheRestRightAndKeepsTheMark) {
  setLine(1, "abcdefghijklmn", paragraphMark);
  open({keyIns});
  goTo(1, 10);
  poisonScreen();
  pressOne('Z');
  EXPECT_EQ(line(1), textLine("abcdefghiZjklmn", paragraphMark));
  EXPECT_EQ(ed().textColumn(), 11);
  EXPECT_EQ(row(3, 5, 16), "abcdefghiZjklmn ");
  // Everything from the insertion point to text column 72 is redrawn, screen columns 14 to 76 or
  // 63 cells. The mark does not move, so its cell in column 77 stays untouched.
  EXPECT_EQ(pairs(3), std::string(13, '?') + std::string(63, 'n') + std::string(4, '?'));
}

TEST_F(EditorTypingTest, InsertIntoAFullLineSplitsItAtTheCursor) {
  std::string full;
  // Neighbouring characters differ, so a split one column off would show.
  for (int i = 0; i < 72; ++i) full += static_cast<char>('A' + i % 26);
  setLine(1, full, paragraphMark);
  setLine(2, "second");
  open({keyIns});
  goTo(1, 30);
  pressOne('#');
  EXPECT_EQ(line(1), textLine(full.substr(0, 29) + "#", paragraphMark));
  EXPECT_EQ(line(2), textLine(full.substr(29)));
  EXPECT_EQ(line(3), textLine("second"));
  EXPECT_EQ(ed().currentLine(), 1);
  EXPECT_EQ(ed().textColumn(), 31);
  EXPECT_EQ(row(4, 5, 43), full.substr(29));
  EXPECT_EQ(row(5, 5, 6), "second");
}

TEST_F(EditorTypingTest, InsertAtColumn72CarriesTheWordToANewLine) {
  setLine(1, wordEndingAt(std::string("WO") + anchorMark + "D", 71));
  setLine(2, "second");
  ed().anchorLine = 0;  // a value left from another letter: the mark's own line replaces it
  open({keyIns});
  goTo(1, 72);
  pressOne('S');
  EXPECT_EQ(line(1), textLine(wordEndingAt("", 67)));
  EXPECT_EQ(line(2), textLine(std::string("WO") + anchorMark + "DS"));
  EXPECT_EQ(line(3), textLine("second"));
  EXPECT_EQ(ed().currentLine(), 2);
  EXPECT_EQ(ed().textColumn(), 6);
  // Adding one to the stale 0 would give 1; the expected 2 shows that the number is taken from
  // where the mark now stands.
  EXPECT_EQ(ed().anchorLine, 2);
  EXPECT_EQ(row(5, 5, 6), "second");
}

TEST_F(EditorTypingTest, InsertAtColumn72OnRow18ScrollsAndRaisesAnAnchorLineBelow) {
  setLine(16, wordEndingAt("WORD", 71));
  ed().anchorLine = 40;
  open({keyIns});
  goTo(16, 72);
  pressOne('S');
  EXPECT_EQ(ed().topLine, 2);
  EXPECT_EQ(ed().currentLine(), 17);
  EXPECT_EQ(row(18, 5, 5), "WORDS");
  EXPECT_EQ(cell(18, 10).attr, reversedNormal());
  // The line opened at 17 pushes all below it down by one, so a recorded 40 becomes 41 even though
  // the carried word holds no mark.
  EXPECT_EQ(ed().anchorLine, 41);
}

struct FullCase {
  const char* name;
  std::string line1;
  int column;
  Key ch;
  std::string message;
  std::string messagePairs;  // one letter for the message's cells
  double seconds;
  std::string line1After;
};

class LetterFullTest : public EditorTypingTest, public ::testing::WithParamInterface<FullCase> {};
// GoogleTest finds this by argument lookup and prints the case's name instead of its raw bytes.
void PrintTo(const FullCase& c, std::ostream* os) { *os << c.name; }

TEST_P(LetterFullTest, RefusesWithItsMessageAndEndsInsertMode) {
  const FullCase& c = GetParam();
  setLine(1, c.line1);
  // Opening a line would push this text off the end of the letter, which is why both cases are
  // refused.
  setLine(150, "the last line holds text");
  LetterBuffer before = program().letter;
  before.line(1) = textLine(c.line1After);
  open({keyIns});
  goTo(1, c.column);
  watchPauses();
  pressOne(c.ch);
  // The message starts in screen column 3, index 2 of the recorded row. It must be read from the
  // recording, because the row is blank again by the time the key returns.
  EXPECT_EQ(messageAtPause.substr(2, c.message.size()), c.message);
  EXPECT_EQ(pairsAtPause.substr(2, c.message.size()), std::string(c.message.size(), c.messagePairs[0]));
  EXPECT_NEAR(device().virtualSeconds, c.seconds, 0.01);
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(ed().insertMode, 0);
  EXPECT_EQ(row(25, 3, 76), std::string(76, ' '));
  EXPECT_EQ(pairs(25, 3, 76), std::string(76, 'n'));
  EXPECT_EQ(program().letter.lines, before.lines);
  EXPECT_EQ(ed().textColumn(), c.column);
}

const std::string splitFull = "U N A B L E   T O   S P L I T   T H E   L I N E  --  L E T T E R   F U L L";
const std::string insertFull = "U N A B L E   T O   I N S E R T   A   L I N E  --  L E T T E R   F U L L";

INSTANTIATE_TEST_SUITE_P(
    Typing, LetterFullTest,
    ::testing::Values(
        FullCase{"FullLineCannotSplit", std::string(72, 'k'), 30, 'Z', splitFull, "h", 1.0, std::string(72, 'k')},
        FullCase{"Column72CannotOpenALine", "abc", 72, 'Z', insertFull, "n", 55 / 18.2,
                 "abc" + std::string(68, ' ') + "Z"}),
    [](const ::testing::TestParamInfo<FullCase>& info) { return std::string(info.param.name); });

TEST_F(EditorTypingTest, InsertAtColumn72OfLine150NeverWritesPastTheLetter) {
  for (Key ch : {Key{' '}, Key{'Z'}}) {
    program().letter.clear();
    resetConsole();
    open({keyIns});
    goTo(150, 72);
    watchPauses();
    // The second round needs its own recording; the first round's message would otherwise pass for
    // it.
    messageAtPause.clear();
    pressOne(ch);
    EXPECT_EQ(messageAtPause.substr(2, insertFull.size()), insertFull) << ch;
    EXPECT_EQ(ed().insertMode, 0);
    EXPECT_EQ(ed().currentLine(), 150);
    EXPECT_EQ(ed().textColumn(), 72);
    // The character itself is accepted, a blank as well as a letter; only the line after it is
    // refused.
    EXPECT_EQ(line(150), textLine(std::string(71, ' ') + static_cast<char>(ch)));
    for (int n = 1; n < 150; ++n) EXPECT_TRUE(isBlankLine(line(n))) << n;
  }
}
}  // namespace
