// The letter's text operations on their own, without a screen: each case starts from a few
// lines, runs one operation and lists every line that is not blank afterwards.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/text_ops.h"

namespace {
// A line as the tables below give it, numbered from 1, with its text unpadded and a blank for no
// mark.
struct Line {
  int n;
  std::string text;
  char mark = ' ';
};

// Builds the stored form, 72 text columns and the mark in column 73. Text longer than 72 would be
// cut without a word, so a table entry must fit.
std::string full(const Line& l) {
  std::string s = l.text;
  s.resize(72, ' ');
  return s + l.mark;
}

struct Case {
  // Becomes part of the test's name, so it must be unique and made of letters and digits only.
  const char* name;
  std::vector<Line> before;
  // May hold expectations of its own, for operations that also return something.
  std::function<void(LetterBuffer&)> op;
  std::vector<Line> after;  // every other line must be 73 blanks
};

// No blank anywhere, so there is no place to break the line.
const std::string seventyTwoX(72, 'x');
// A string, not a char, so that "ab" + a1 joins text; a literal plus a char would be pointer
// arithmetic.
const std::string a1(1, anchorMark);

// Text with a word at its very end: blanks to column 67, then the word.
std::string endingWith(const std::string& head, const std::string& word) {
  // The head must be shorter than 72 less the word's length, or it is cut or runs into the word.
  // headLine has 44 characters, which leaves columns 45 to 67 blank before a word of five.
  std::string s = head;
  s.resize(static_cast<size_t>(72 - word.size()), ' ');
  return s + word;
}

// googletest finds this by its name and argument type and uses it to show the parameter; without
// it a failure would print the bytes of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TextOpsTest : public ::testing::TestWithParam<Case> {};

// Checks the whole letter, not only the lines a case names, so an operation that disturbs a
// distant line fails too.
TEST_P(TextOpsTest, LeavesExactlyTheseLines) {
  const Case& c = GetParam();
  LetterBuffer letter;
  for (const Line& l : c.before) letter.line(l.n) = full(l);
  c.op(letter);
  // One entry more than there are lines, because lines count from 1 and entry 0 stays unused.
  std::vector<bool> listed(letterLines + 1, false);
  for (const Line& l : c.after) {
    listed[static_cast<size_t>(l.n)] = true;
    EXPECT_EQ(letter.line(l.n), full(l)) << "line " << l.n;
  }
  for (int n = 1; n <= letterLines; ++n) {
    // An insertion or deletion inside a line must drop or add a character to make up for it, or
    // the mark would leave column 73.
    EXPECT_EQ(letter.line(n).size(), 73u) << "line " << n;
    if (!listed[static_cast<size_t>(n)]) {
      EXPECT_TRUE(isBlankLine(letter.line(n))) << "line " << n;
    }
  }
}

const std::string headLine = "Dear Sir, we write to tell you about the new";

INSTANTIATE_TEST_SUITE_P(
    Letter, TextOpsTest,
    ::testing::Values(
        Case{"FiveLetterWordCarried",
             {{4, endingWith(headLine, "WORDS"), paragraphMark}},
             [](LetterBuffer& b) { EXPECT_EQ(carryLastWord(b, 4).word, "WORDS"); },
             {{4, headLine, paragraphMark}, {5, "WORDS"}}},
        Case{"LineWithoutBlankKeepsTextLosesMark",
             {{7, seventyTwoX, paragraphMark}},
             [](LetterBuffer& b) { EXPECT_FALSE(carryLastWord(b, 7).carried); },
             {{7, seventyTwoX}}},
        Case{"BlankInColumn72CarriesNothing",
             {{2, headLine}},
             [](LetterBuffer& b) {
               // An empty word has to be told from a failure: carried is true here because the
               // line already ends in a blank and nothing needs to move, but false when the line
               // has no blank to break at. A caller must look at carried, not at the word.
               CarriedWord w = carryLastWord(b, 2);
               EXPECT_TRUE(w.carried);
               EXPECT_EQ(w.word, "");
             },
             {{2, headLine}}},
        Case{"CarriedWordKeepsItsAnchor",
             {{149, endingWith("text", "ab" + a1 + "cd")}},
             [](LetterBuffer& b) { EXPECT_TRUE(holdsAnchor(carryLastWord(b, 149).word)); },
             {{149, "text"}, {150, "ab" + a1 + "cd"}}},
        Case{"InsertAtColumn10PushesRightKeepsMark",
             {{1, "abcdefghijklmnop", paragraphMark}},
             [](LetterBuffer& b) { insertCharacter(b.line(1), 10, 'Z'); },
             {{1, "abcdefghiZjklmnop", paragraphMark}}},
        Case{"InsertAtColumn72ReplacesTheBlankThere",
             {{1, "abc"}},
             [](LetterBuffer& b) { insertCharacter(b.line(1), 72, 'Z'); },
             {{1, std::string("abc") + std::string(68, ' ') + "Z"}}},
        Case{"SplitAtColumn20MovesTheRestDown",
             {{10, std::string(19, 'a') + std::string(41, 'b'), paragraphMark},
              {11, "next"},
              {150, "lost at the bottom"}},
             [](LetterBuffer& b) { splitLineAt(b, 10, 20); },
             {{10, std::string(19, 'a'), paragraphMark}, {11, std::string(41, 'b')}, {12, "next"}}},
        Case{"SplitAtColumn1LeavesABlankLineWithItsMark",
             {{3, "all of it", paragraphMark}},
             [](LetterBuffer& b) { splitLineAt(b, 3, 1); },
             {{3, "", paragraphMark}, {4, "all of it"}}},
        Case{"ParagraphSplitOfALastLineKeepsBothParagraphs",
             {{10, std::string(19, 'a') + std::string(41, 'b'), paragraphMark}},
             [](LetterBuffer& b) { splitParagraphAt(b, 10, 20); },
             {{10, std::string(19, 'a'), paragraphMark}, {11, std::string(41, 'b'), paragraphMark}}},
        Case{"ParagraphSplitInsideAParagraphEndsTheFirstPart",
             {{10, std::string(19, 'a') + std::string(41, 'b')}},
             [](LetterBuffer& b) { splitParagraphAt(b, 10, 20); },
             {{10, std::string(19, 'a'), paragraphMark}, {11, std::string(41, 'b')}}},
        Case{"SplitAtColumn72MovesOneCharacter",
             {{149, seventyTwoX}},
             [](LetterBuffer& b) { splitLineAt(b, 149, 72); },
             {{149, std::string(71, 'x')}, {150, "x"}}},
        Case{"DeleteAtColumn72LeavesABlank",
             {{5, seventyTwoX}},
             [](LetterBuffer& b) { deleteCharacterAt(b.line(5), 72); },
             {{5, std::string(71, 'x')}}},
        Case{"DeleteAtColumn1PullsTextLeftKeepsMark",
             {{5, "xhello", paragraphMark}},
             [](LetterBuffer& b) { deleteCharacterAt(b.line(5), 1); },
             {{5, "hello", paragraphMark}}},
        Case{"BlankToEndKeepsTheStartAndMark",
             {{6, "keep this, drop that", paragraphMark}},
             [](LetterBuffer& b) { blankToEnd(b.line(6), 11); },
             {{6, "keep this,", paragraphMark}}},
        Case{"DeleteLineMovesTheRestUp",
             {{1, "one"}, {2, "two", paragraphMark}, {150, "last"}},
             [](LetterBuffer& b) { deleteLine(b, 1); },
             {{1, "two", paragraphMark}, {149, "last"}}},
        Case{"DeleteLine150LeavesItBlank",
             {{149, "stays"}, {150, "goes", paragraphMark}},
             [](LetterBuffer& b) { deleteLine(b, 150); },
             {{149, "stays"}}},
        Case{"OpenBelow150DoesNothing",
             {{150, "last"}},
             [](LetterBuffer& b) { openLineBelow(b, 150); },
             {{150, "last"}}}),
    [](const ::testing::TestParamInfo<Case>& info) { return std::string(info.param.name); });

TEST(TextOpsQueries, BlankFromAndAnchorColumn) {
  // The anchor stands in column 3 with only blanks after it, so the line is blank from column 4 on
  // but not from column 3.
  std::string l = full({1, "ab" + a1 + "  "});
  EXPECT_FALSE(blankFrom(l, 3));
  EXPECT_TRUE(blankFrom(l, 4));
  EXPECT_TRUE(blankFrom(full({1, "", paragraphMark}), 1));  // the mark column does not count
  EXPECT_EQ(firstAnchorColumn(l), 3);
  // Columns count from 1, which leaves 0 free to mean that there is no anchor.
  EXPECT_EQ(firstAnchorColumn(full({1, "none"})), 0);
  LetterBuffer b;
  EXPECT_FALSE(letterFull(b));
  b.at(150, markColumn) = paragraphMark;  // a line holding only a mark is not blank
  EXPECT_TRUE(letterFull(b));
}
}  // namespace
