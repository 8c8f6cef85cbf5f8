// Centring, pushing text to a tab stop, refilling and justifying, on the letter alone.
#include <gtest/gtest.h>

#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "editor/layout.h"

namespace {
constexpr char P = paragraphMark;

// One line of a letter as a test writes it: its text (padded to 72) and its mark.
struct L {
  std::string text;
  // The default lets a test write {"text"} for a line that does not end a paragraph.
  char mark = ' ';
};
const L TOP{std::string(72, ruleCharacter), topOfPageMark};

std::string lineOf(const L& l) {
  // Longer text is cut without notice, so the mark always ends up at index 72 and the line at 73
  // characters. A test whose text is too long would lose its end here.
  std::string s = l.text.substr(0, 72);
  s.resize(72, ' ');
  return s + l.mark;
}

LetterBuffer letterOf(const std::vector<L>& lines) {
  LetterBuffer b;
  // Letter lines count from 1. Lines past the end of the list keep the state of a new
  // LetterBuffer.
  for (size_t i = 0; i < lines.size(); ++i) b.line(static_cast<int>(i) + 1) = lineOf(lines[i]);
  return b;
}

// Every line that is not blank, numbered, with its mark made visible: easy to read on failure.
std::string show(const LetterBuffer& b) {
  std::ostringstream out;
  for (int n = 1; n <= letterLines; ++n) {
    const std::string& l = b.line(n);
    // Skipped lines leave a gap in the numbering, so a line that landed in the wrong place still
    // shows.
    if (isBlankLine(l)) continue;
    std::string text = l.substr(0, 72);
    if (isTopOfPage(l)) text = "<top of page>";
    for (char& ch : text) if (ch == anchorMark) ch = '@';
    // For text of blanks only, find_last_not_of returns npos, and npos + 1 wraps to 0, so the
    // whole text is erased.
    text.erase(text.find_last_not_of(' ') + 1);
    char m = l[72];
    out << n << ": [" << text << "] " << (m == P ? "P" : m == ' ' ? "-" : std::string(1, m)) << "\n";
  }
  return out.str();
}

// Reading by words ignores how many blanks lie between them and where lines break, which is just
// what refilling may change. The mark column is left out, as a mark would otherwise be glued to a
// word that ends at column 72.
std::vector<std::string> wordsOf(const LetterBuffer& b) {
  std::vector<std::string> words;
  for (const std::string& l : b.lines) {
    std::istringstream in(l.substr(0, 72));
    for (std::string w; in >> w;) words.push_back(w);
  }
  return words;
}

// n must not be negative: the cast would turn -1 into an enormous length.
std::string spaces(int n) { return std::string(static_cast<size_t>(n), ' '); }
std::string run(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }
}  // namespace

// ---------------------------------------------------------------------------------------
// Centring

struct CentreCase {
  const char* name;
  std::string text;
  // When this is false, the test expects the whole letter untouched and does not look at the
  // expected text.
  bool changes;
  std::string expected;  // the text afterwards (when it changes)
};

TEST(CentreLine, PutsTheTextInTheMiddleAndLeavesShortSpareRoomAlone) {
  // Half of the spare room goes in front, rounded down: 11 characters leave 61 columns, so 30
  // blanks lead and 31 follow. With 70 characters one blank still leads; with 71 the half is 0 and
  // the line is refused. Text that is already centred still counts as changed, since the marks are
  // set.
  const std::vector<CentreCase> cases = {
      {"ten characters", "abcdefghij", true, spaces(31) + "abcdefghij"},
      {"eleven characters", "abcdefghijk", true, spaces(30) + "abcdefghijk"},
      {"already centred", spaces(31) + "abcdefghij", true, spaces(31) + "abcdefghij"},
      {"indented, inner blanks kept", spaces(3) + "Dear  Sir", true, spaces(31) + "Dear  Sir"},
      {"text to column 70", run('x', 70), true, " " + run('x', 70)},
      {"text to column 71", run('x', 71), false, ""},
      {"text to column 72 after indentation", " " + run('x', 71), false, ""},
      {"blank text", "", false, ""},
  };
  for (const CentreCase& c : cases) {
    SCOPED_TRACE(c.name);
    LetterBuffer b = letterOf({{"above"}, {c.text}});
    const LetterBuffer before = b;
    EXPECT_EQ(centerLine(b, 2), c.changes);
    if (!c.changes) {
      EXPECT_EQ(b.lines, before.lines);
      continue;
    }
    EXPECT_EQ(b.line(2), lineOf({c.expected, P}));
    EXPECT_EQ(b.at(1, markColumn), P) << "the centred line stands as a paragraph of its own";
  }
}

TEST(CentreLine, KeepsATopOfPageLineAboveAndTouchesNothingAboveLineOne) {
  LetterBuffer b = letterOf({TOP, {"Title"}});
  EXPECT_TRUE(centerLine(b, 2));
  EXPECT_EQ(b.line(1), lineOf(TOP));

  LetterBuffer first = letterOf({{"Title"}, {"next"}});
  EXPECT_TRUE(centerLine(first, 1));
  EXPECT_EQ(first.line(2), lineOf({"next"}));

  LetterBuffer rule = letterOf({{"x"}, TOP});
  EXPECT_FALSE(centerLine(rule, 2));
  // The refusal comes before the line above is marked.
  EXPECT_EQ(rule.line(1), lineOf({"x"}));
}

// ---------------------------------------------------------------------------------------
// Tab stops and pushing text along

TEST(NextTabStop, SkipsEmptySlotsAndStopsPastTheText) {
  EXPECT_EQ(nextTabStop(defaultTabStops, 1), 5);
  // The search is for a stop strictly right of the column, so a cursor on 5 goes on to 10 and does
  // not stay. The result 0 means there is none.
  EXPECT_EQ(nextTabStop(defaultTabStops, 5), 10);
  EXPECT_EQ(nextTabStop(defaultTabStops, 49), 50);
  EXPECT_EQ(nextTabStop(defaultTabStops, 50), 0);
  EXPECT_EQ(nextTabStop(TabStops{}, 1), 0);
  // A stop at 80 lies beyond the 72 columns of text and is not used, while 72 itself still is.
  EXPECT_EQ(nextTabStop(TabStops{80, 0}, 1), 0);
  EXPECT_EQ(nextTabStop(TabStops{72, 0}, 71), 72);
}

TEST(PushTextAlong, InsertsBlanksWhileOnlyBlanksPassColumn72) {
  LetterBuffer b = letterOf({{"abcdef", P}, {"next"}});
  int16_t anchor = 0;
  EXPECT_EQ(pushTextAlong(b, 1, 3, 2, anchor), TabPush::Pushed);
  EXPECT_EQ(b.line(1), lineOf({"ab  cdef", P}));
  EXPECT_EQ(b.line(2), lineOf({"next"}));
}

TEST(PushTextAlong, SplitsWhenTextPassesColumn72AndTheAnchorFollows) {
  // The literal is broken after \x01 because a hex escape takes in as many hex digits as follow,
  // and "c" is one of them.
  const std::string full = run('a', 60) + " bbbb\x01" + "cccccc";  // 72 characters
  LetterBuffer b = letterOf({{full, P}, {"second"}, {"third"}});
  int16_t anchor = 1;
  EXPECT_EQ(pushTextAlong(b, 1, 1, 9, anchor), TabPush::Split);
  EXPECT_EQ(b.line(1), lineOf({spaces(9) + run('a', 60) + " bb", P}));
  EXPECT_EQ(b.line(2), lineOf({"bb\x01" "cccccc"}));
  EXPECT_EQ(b.line(3), lineOf({"second"}));
  EXPECT_EQ(b.line(4), lineOf({"third"}));
  // The anchor mark was among the characters pushed out, so its recorded line changes from 1 to 2.
  EXPECT_EQ(anchor, 2);

  // An anchor on a later line moves down with its line.
  LetterBuffer c = letterOf({{full}, {"x\x01"}});
  anchor = 2;
  EXPECT_EQ(pushTextAlong(c, 1, 70, 2, anchor), TabPush::Split);
  EXPECT_EQ(anchor, 3);
}

TEST(PushTextAlong, RefusesASplitWhenTheLetterIsFull) {
  LetterBuffer b = letterOf({{run('z', 72)}});
  b.line(150) = lineOf({"", P});  // a line holding only a mark counts as full
  const LetterBuffer before = b;
  int16_t anchor = 0;
  // Nothing may be changed before the check for room, since a refusal has to leave the letter
  // exactly as it was.
  EXPECT_EQ(pushTextAlong(b, 1, 1, 4, anchor), TabPush::Refused);
  EXPECT_EQ(b.lines, before.lines);
}

// ---------------------------------------------------------------------------------------
// Reformatting (F5)

struct ReformatCase {
  const char* name;
  std::vector<L> in;
  std::vector<L> out;
  int end;                // the write line returned
  // The defaults serve the cases without an anchor: a recorded line of 0 has to stay 0.
  int16_t anchorBefore = 0;
  int16_t anchorAfter = 0;
};

TEST(ReformatLetter, RefillsParagraphsByTheRules) {
  const std::vector<ReformatCase> cases = {
      {"runs of blanks become one; lines of a paragraph join",
       {{"The  quick   brown fox.  It"}, {"jumps  over the dog.", P}},
       {{"The quick brown fox. It jumps over the dog.", P}}, 2},
      {"a word that ends at column 72 fits; one character more moves on",
       {{run('x', 36)}, {run('y', 35)}, {run('z', 36), P}},
       {{run('x', 36) + " " + run('y', 35)}, {run('z', 36), P}}, 3},
      {"a paragraph's first line keeps its indentation, the others start at column 1",
       {{"     Five spaces lead this first line of a paragraph that"}, {"goes on and on"},
        {"until it wraps.", P}},
       {{"     Five spaces lead this first line of a paragraph that goes on and on"},
        {"until it wraps.", P}}, 3},
      {"a blank line without a mark vanishes and joins the text around it",
       {{"First part"}, {""}, {"second part.", P}},
       {{"First part second part.", P}}, 2},
      {"runs of blank lines collapse",
       {{"One.", P}, {""}, {""}, {""}, {"Two.", P}},
       {{"One.", P}, {"Two.", P}}, 3},
      {"a blank line with a mark after a paragraph end stays in place",
       {{"One.", P}, {"", P}, {"Two.", P}},
       {{"One.", P}, {"", P}, {"Two.", P}}, 4},
      {"a blank line with a mark after a line without one is absorbed",
       {{"One"}, {"", P}, {"Two.", P}},
       {{"One", P}, {"Two.", P}}, 3},
      {"a heading after a paragraph end keeps its exact text",
       {{"Intro.", P}, {"   A  HEADING   ", P}, {"Body"}, {"text.", P}},
       {{"Intro.", P}, {"   A  HEADING   ", P}, {"Body text.", P}}, 4},
      {"a heading after a line without a mark joins that paragraph",
       {{"Body"}, {"   A  HEADING", P}},
       {{"Body A HEADING", P}}, 2},
      {"top-of-page lines move up with the text before them",
       {{"Page one.", P}, {""}, {""}, TOP, {""}, {"Page two.", P}},
       {{"Page one.", P}, TOP, {"Page two.", P}}, 4},
      {"a top-of-page line closes a paragraph without a mark",
       {{"Page one"}, TOP, {"page two"}},
       {{"Page one"}, TOP, {"page two"}}, 3},
      {"a leading top-of-page line and a blank letter",
       {{""}, TOP},
       {TOP}, 2},
      {"the anchor follows its word to the line it lands on",
       {{"aaa bbb"}, {"\x01" "ccc ddd", P}},
       {{"aaa bbb \x01" "ccc ddd", P}}, 2, 2, 1},
      {"the anchor in a copied line follows it up",
       {{"x", P}, {""}, {""}, {"\x01" "Heading", P}},
       {{"x", P}, {"\x01" "Heading", P}}, 3, 4, 2},
      {"the anchor in a word that wraps goes down to the next write line",
       {{run('x', 68)}, {"\x01" "abcd", P}},
       {{run('x', 68)}, {"\x01" "abcd", P}}, 3, 2, 2},
      {"without an anchor mark the recorded line stays",
       {{"a"}, {"b", P}},
       {{"a b", P}}, 2, 7, 7},
  };
  for (const ReformatCase& c : cases) {
    SCOPED_TRACE(c.name);
    LetterBuffer b = letterOf(c.in);
    // reformatLetter changes the recorded line in place, so it works on a copy and the table keeps
    // its values.
    int16_t anchor = c.anchorBefore;
    EXPECT_EQ(reformatLetter(b, anchor), c.end);
    // The readable form is compared first, as its output shows at once which line differs.
    EXPECT_EQ(show(b), show(letterOf(c.out)));
    // show() drops trailing blanks and leaves out blank lines, so the raw lines are compared as
    // well.
    EXPECT_EQ(b.lines, letterOf(c.out).lines);
    EXPECT_EQ(anchor, c.anchorAfter);
  }
}

TEST(ReformatLetter, EveryLineMarkedEndsBeyondTheLastLine) {
  LetterBuffer b;
  for (int n = 1; n <= letterLines; ++n) b.line(n) = lineOf({"w", P});
  int16_t anchor = 0;
  // No line can be joined or dropped when each one is a paragraph of its own, so the 150 lines
  // stay and end is 151, a line that does not exist. A caller must not use it as an index
  // unchecked.
  EXPECT_EQ(reformatLetter(b, anchor), letterLines + 1);
  justifyLetter(b, letterLines);  // F6 passes the end line minus one: here line 150
  EXPECT_EQ(b.line(150), lineOf({"w", P}));
}

namespace {
// A letter of paragraphs of random words (1 to 12 characters, at times carrying the anchor
// mark), indented first lines, runs of blanks, blank lines with and without marks and
// top-of-page lines.
LetterBuffer randomLetter(std::mt19937& rng) {
  // Both bounds are included, so pick(0, 19) has 20 outcomes, and a test such as pick(0, 3) ? a :
  // b gives b one time in four.
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  LetterBuffer b;
  int lines = pick(1, letterLines);
  for (int n = 1; n <= lines; ++n) {
    // One line in 20 is a top-of-page line and one in 20 is blank, on average; the others are
    // text.
    int kind = pick(0, 19);
    if (kind == 0) {
      b.line(n) = lineOf(TOP);
    } else if (kind == 1) {
      b.line(n) = lineOf({"", pick(0, 1) ? P : ' '});
    } else {
      // About one line in three is indented, by 1 to 8 blanks.
      std::string text = spaces(pick(0, 2) ? 0 : pick(1, 8));
      for (;;) {
        std::string word;
        // About one word in 31 is long, up to the full 72 columns, to try words that fill a line
        // alone.
        int length = pick(0, 30) == 0 ? pick(20, 72) : pick(1, 12);
        for (int i = 0; i < length; ++i) word += static_cast<char>('a' + pick(0, 25));
        if (pick(0, 60) == 0) word[0] = anchorMark;
        // A word that does not fit is dropped whole and never cut. If it was the first one, the
        // line is left with its indentation only, which gives further blank lines.
        if (text.size() + word.size() > 72) break;
        // The blanks added here may run past column 72; lineOf then cuts off blanks only, not
        // letters.
        text += word + spaces(pick(0, 4) ? 1 : pick(2, 3));
        if (text.size() >= 72 || pick(0, 8) == 0) break;
      }
      b.line(n) = lineOf({text, pick(0, 3) ? ' ' : P});
    }
  }
  return b;
}
}  // namespace

TEST(ReformatLetter, KeepsEveryWordInOrderAndGathersTheTextAtTheTop) {
  // The fixed seed gives the same letters on each run with the same standard library. How the
  // distribution maps its numbers is left to the library, so a round number may mean another
  // letter elsewhere.
  std::mt19937 rng(20240611);
  for (int round = 0; round < 400; ++round) {
    LetterBuffer b = randomLetter(rng);
    const LetterBuffer before = b;
    int16_t anchor = 0;
    const int end = reformatLetter(b, anchor);
    SCOPED_TRACE("round " + std::to_string(round));

    ASSERT_GE(end, 1);
    ASSERT_LE(end, letterLines + 1);
    // Comparing the ordered words covers lost, doubled, swapped, cut and joined words in one
    // check.
    ASSERT_EQ(wordsOf(b), wordsOf(before)) << show(before);
    // The check starts after end, not at it, because end itself may hold the last line of a text
    // that has no closing mark.
    for (int n = end + 1; n <= letterLines; ++n) ASSERT_TRUE(isBlankLine(b.line(n))) << "line " << n;
    for (int n = 1; n <= letterLines; ++n) {
      const std::string& l = b.line(n);
      ASSERT_EQ(l.size(), 73u);
      // A word that ran past column 72 would show in the mark column.
      ASSERT_TRUE(l[72] == ' ' || l[72] == P || l[72] == topOfPageMark) << "line " << n;
      if (isTopOfPage(l)) {
        // A top-of-page line may move, but its rule has to arrive complete.
        ASSERT_EQ(l, lineOf(TOP));
      }
    }
    int anchorAt = 0;
    // The search only finds out whether the letter holds an anchor mark at all. Which one is
    // recorded is left open when there are several.
    for (int n = 1; n <= letterLines && anchorAt == 0; ++n)
      if (b.line(n).substr(0, 72).find(anchorMark) != std::string::npos) anchorAt = n;
    if (anchorAt != 0) {
      // Only one anchor is tracked: the recorded line holds one.
      ASSERT_NE(anchor, 0);
      EXPECT_NE(b.line(anchor).substr(0, 72).find(anchorMark), std::string::npos);
    }

    // Refilled text is refilled already: a second pass changes nothing.
    LetterBuffer again = b;
    int16_t anchorAgain = anchor;
    // The same end line has to come back too, as F6 works out from it how far to justify.
    EXPECT_EQ(reformatLetter(again, anchorAgain), end);
    EXPECT_EQ(again.lines, b.lines) << show(before);
  }
}

// ---------------------------------------------------------------------------------------
// Justification (F6)

TEST(JustifyLineText, ReproducesTheWorkedExamples) {
  struct Case {
    const char* name;
    std::string text;
    std::string expected;
  };
  // Twelve words in 62 characters: three of five letters, nine of four.
  std::vector<std::string> twelve = {"aaaaa", "bbbbb", "ccccc", "dddd", "eeee", "ffff",
                                     "gggg",  "hhhh",  "iiii",  "jjjj", "kkkk", "llll"};
  std::string twelveIn, twelveOut;
  // The text is 51 letters and 11 gaps, so 10 blanks are missing from 72. They go to the gaps from
  // the left, one each, and only the last gap stays single.
  for (size_t i = 0; i < twelve.size(); ++i) {
    twelveIn += (i ? " " : "") + twelve[i];
    twelveOut += (i == 0 ? "" : i <= 10 ? "  " : " ") + twelve[i];
  }
  // Three leading blanks and eleven words in 59 characters: one of six letters, ten of four.
  std::vector<std::string> eleven = {"aaaaaa", "bbbb", "cccc", "dddd", "eeee", "ffff",
                                     "gggg",   "hhhh", "iiii", "jjjj", "kkkk"};
  std::string elevenIn = "   ", elevenOut = "   ";
  // Here 13 blanks are missing for 10 gaps. Each gap gets one and the first three get a second,
  // which makes them three wide. The three leading blanks are not a gap and stay as they are.
  for (size_t i = 0; i < eleven.size(); ++i) {
    elevenIn += (i ? " " : "") + eleven[i];
    elevenOut += (i == 0 ? "" : i <= 3 ? "   " : "  ") + eleven[i];
  }
  const std::vector<Case> cases = {
      {"twelve words in 62 characters", twelveIn, twelveOut},
      {"three leading blanks and eleven words in 59 characters", elevenIn, elevenOut},
      {"aa bb cc", "aa bb cc", "aa" + spaces(39) + "bb" + spaces(27) + "cc"},
      {"already reaching column 72", run('a', 35) + " " + run('b', 36), run('a', 35) + " " + run('b', 36)},
  };
  // The lengths named in the cases were counted by hand; if a word is edited, these two lines
  // catch it.
  ASSERT_EQ(twelveIn.size(), 62u);
  ASSERT_EQ(elevenIn.size(), 59u);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // lineOf would pad or cut a wrong expectation to 72 without notice, so its length is checked
    // first.
    ASSERT_EQ(c.expected.size(), 72u);
    std::string line = lineOf({c.text, ' '});
    justifyLineText(line);
    EXPECT_EQ(line, lineOf({c.expected, ' '}));
  }
}

TEST(JustifyLetter, LeavesParagraphEndsLinesBeforeAPageBreakAndSingleWordsRagged) {
  LetterBuffer b = letterOf({
      {"     Indented first line of the paragraph"},  // justified, indentation kept
      {"a b", P},                                     // the paragraph's last line
      {"before the break"},                           // followed by a page break
      TOP,
      {"   single"},                                  // one word
      {"two words"},                                  // justified
      {"last line without a mark"},                   // beyond lastLine
  });
  justifyLetter(b, 6);
  EXPECT_EQ(b.line(1).substr(0, 10), "     Inden");
  // Column 72 taken means the line was justified; the exact spread of blanks is the subject of the
  // test before.
  EXPECT_NE(b.line(1)[71], ' ');
  EXPECT_EQ(b.line(2), lineOf({"a b", P}));
  EXPECT_EQ(b.line(3), lineOf({"before the break"}));
  EXPECT_EQ(b.line(4), lineOf(TOP));
  EXPECT_EQ(b.line(5), lineOf({"   single"}));
  // 3 + 64 + 5 makes 72: with only one gap, it takes all the blanks.
  EXPECT_EQ(b.line(6), lineOf({"two" + spaces(64) + "words"}));
  // The line could be justified by its content, and only the limit of 6 keeps it as it is.
  EXPECT_EQ(b.line(7), lineOf({"last line without a mark"}));
}

TEST(JustifyLineText, EndsForEveryLineWithinItsBound) {
  std::vector<std::string> texts = {
      run('x', 72),                 // a single word filling the line
      run('x', 71),                 // a single long word: the only blank is column 72
      spaces(10) + "word",          // one word with leading blanks
      spaces(70) + "ab",            // one word reaching column 72
      run('x', 70) + " y",          // the only gap at column 71, column 72 taken
      "x" + spaces(70) + "y",       // the gap already fills the line
      "a b",                        // the shortest two-word line
      spaces(69) + "a b",           // two words squeezed at the right
  };
  std::mt19937 rng(7);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  for (int i = 0; i < 3000; ++i) {
    // Half of the lines start at column 1, the others with up to 40 blanks.
    std::string t = spaces(pick(0, 1) ? 0 : pick(0, 40));
    int words = pick(1, 14);
    // Words are runs of different letters, "a" for the first up to "n" for the fourteenth, so
    // swapped or joined words cannot look alike.
    for (int w = 0; w < words; ++w) t += run(static_cast<char>('a' + w), pick(1, 15)) + spaces(pick(1, 3));
    // Cutting at column 72 may shorten the last word, which also yields lines that already fill
    // their width.
    texts.push_back(t.substr(0, 72));
  }
  for (const std::string& t : texts) {
    SCOPED_TRACE("[" + t + "]");
    std::string line = lineOf({t, ' '});
    std::istringstream in(t);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);

    const int steps = justifyLineText(line);
    // Reaching the limit would mean that the loop did not come to its end by itself, even if the
    // line looks right.
    ASSERT_LT(steps, justifyStepLimit) << "ended only by the step limit";
    ASSERT_EQ(line.size(), 73u);
    std::istringstream out(line.substr(0, 72));
    std::vector<std::string> after;
    for (std::string w; out >> w;) after.push_back(w);
    EXPECT_EQ(after, words);
    const size_t lead = t.find_first_not_of(' ');
    if (lead != std::string::npos) {
      // Blanks may only be added between words, so the first word has to stay in its column.
      EXPECT_EQ(line.find_first_not_of(' '), lead) << "indentation widened";
    }
    if (words.size() >= 2) {
      // Two words give at least one gap to widen, so the line has to reach column 72. With fewer
      // there is nothing to widen and it stays unchanged.
      EXPECT_NE(line[71], ' ');
    } else {
      EXPECT_EQ(line, lineOf({t, ' '}));
    }
  }
}

TEST(Reformat, ThenJustifyKeepsTheIndentationOfAFirstLine) {
  LetterBuffer b = letterOf({{"     Five blanks lead the first line of this paragraph, which goes"},
                             {"onwards for a while so that it needs two lines.", P}});
  int16_t anchor = 0;
  justifyLetter(b, reformatLetter(b, anchor) - 1);
  // The first line has 66 characters, and "onwards" would make it 74, so the line stays as it is
  // when refilled. Six blanks are then missing, and the first gap gets one of them while the five
  // leading blanks stay.
  EXPECT_EQ(b.line(1).substr(0, 13), "     Five  bl");
  EXPECT_NE(b.line(1)[71], ' ');
  EXPECT_EQ(b.line(2), lineOf({"onwards for a while so that it needs two lines.", P})) << "the last line stays ragged";
}
