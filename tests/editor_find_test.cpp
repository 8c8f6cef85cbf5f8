// Finding and replacing text in the letter, and the letter's counts, as pure operations on the
// letter: matches across line ends inside a paragraph and never across a paragraph's end, case
// and the code page's accented pairs, whole words beside punctuation, the match to go to with
// its wrap, a replacement that fits its line or refills its paragraph alone, and pages counted
// as printing makes them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/counts.h"
#include "editor/find.h"
#include "editor/replace.h"
#include "print/page_layout.h"
#include "print/printed_pages.h"

namespace {
// Gives a line in the form the letter stores: exactly 72 text columns and then the mark, 73
// characters in all. Longer text is cut.
std::string textLine(std::string_view text, char mark = ' ') {
  std::string l(text.substr(0, 72));
  l.resize(72, ' ');
  return l + mark;
}

// A letter from lines of text; a trailing '|' on a line is its paragraph-end mark, a line
// "---" a top-of-page line.
LetterBuffer letterOf(const std::vector<std::string>& lines) {
  LetterBuffer letter;
  int n = 1;
  for (const std::string& l : lines) {
    if (l == "---") letter.line(n) = topOfPageLine();
    else if (!l.empty() && l.back() == '|') letter.line(n) = textLine(l.substr(0, l.size() - 1), paragraphMark);
    else letter.line(n) = textLine(l);
    ++n;
  }
  return letter;
}

// Both ends belong to the match, so "smith" at the start of a line is 1:1-1:5. With no matches the
// result is an empty string, which is what the tables expect for "not found".
std::string placesOf(const std::vector<FindMatch>& matches) {
  std::string out;
  for (const FindMatch& m : matches) {
    if (!out.empty()) out += " ";
    out += std::to_string(m.first.line) + ":" + std::to_string(m.first.column) + "-" +
           std::to_string(m.last.line) + ":" + std::to_string(m.last.column);
  }
  return out;
}

// The letter's text columns, lines joined by '/', a paragraph-end mark as '|', down to the last
// line that is not blank.
std::string textOf(const LetterBuffer& letter) {
  int last = letterLines;
  while (last > 1 && isBlankLine(letter.line(last))) --last;
  std::string out;
  for (int n = 1; n <= last; ++n) {
    std::string t = letter.line(n).substr(0, 72);
    t.erase(t.find_last_not_of(' ') + 1);
    if (n > 1) out += "/";
    out += t;
    // The mark column is looked at by itself, as the text above was cut off before it. A blank
    // line with a paragraph end therefore still shows as "|".
    if (letter.at(n, markColumn) == paragraphMark) out += "|";
  }
  return out;
}

const std::string ae = "\x84", AE = "\x8E", cc = "\x87", CC = "\x80";  // ä Ä ç Ç

// Matches are read off as places and compared in one string, so a match too many, one missing and
// one at a wrong column all fail the same check.
TEST(FindTest, MatchesInATableOfLettersAndOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> letter;
    std::string pattern;
    FindOptions options;
    const char* matches;
  };
  // The first value is match case and the second whole words. The third stays false throughout,
  // and the table gives the matches from the top down.
  const FindOptions anyCase{}, exactCase{true, false, false}, words{false, true, false};
  // A line end inside a paragraph, with the indentation after it, counts as one blank: "Mr Smith"
  // runs from 1:6 to 2:8 over three leading blanks. After a match the search goes on behind it, so
  // "aaaa" holds "aa" twice. For whole words the apostrophe in "smith's" ends the word, but the
  // letters in "Smithson" and "xsmith" do not.
  const Case cases[] = {
      {"case is ignored", {"Smith and SMITH and smith"}, "smith", anyCase, "1:1-1:5 1:11-1:15 1:21-1:25"},
      {"match case", {"Smith and SMITH and smith"}, "Smith", exactCase, "1:1-1:5"},
      {"accented pairs are one letter", {"M" + ae + "rz M" + AE + "RZ Gar" + cc + "on GAR" + CC + "ON"}, "m" + ae + "rz",
       anyCase, "1:1-1:4 1:6-1:9"},
      {"accented cedilla", {"Gar" + cc + "on GAR" + CC + "ON"}, "gar" + CC + "on", anyCase, "1:1-1:6 1:8-1:13"},
      {"accented pairs differ with match case", {"M" + ae + "rz M" + AE + "rz"}, "M" + AE + "rz", exactCase,
       "1:6-1:9"},
      {"a phrase over a line end inside a paragraph", {"Dear Mr", "Smith, thank you|"}, "mr smith", anyCase,
       "1:6-2:5"},
      {"the next line's indentation is skipped", {"Dear Mr", "   Smith|"}, "Mr Smith", anyCase, "1:6-2:8"},
      {"not over a paragraph's end", {"Dear Mr|", "Smith"}, "mr smith", anyCase, ""},
      {"not over a blank line", {"Dear Mr", "", "Smith"}, "mr smith", anyCase, ""},
      {"not over a page break", {"Dear Mr", "---", "Smith"}, "mr smith", anyCase, ""},
      {"whole words beside punctuation", {"Smith, Smithson (smith) smith's xsmith"}, "smith", words,
       "1:1-1:5 1:18-1:22 1:25-1:29"},
      {"whole words over a line end", {"the cat", "cats catalogue cat|"}, "cat", words, "1:5-1:7 2:16-2:18"},
      {"whole words: an accented letter is a letter", {"caf" + std::string("\x82") + " caf"}, "caf", words, "1:6-1:8"},
      {"matches do not overlap", {"aaaa"}, "aa", anyCase, "1:1-1:2 1:3-1:4"},
      {"several paragraphs and pages", {"one fee|", "---", "two fee", "fee three|"}, "fee", anyCase,
       "1:5-1:7 3:5-3:7 4:1-4:3"},
      {"a rule is not text", {"---"}, std::string(3, '\xC4'), anyCase, ""},
      {"an empty pattern finds nothing", {"text"}, "", anyCase, ""},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(placesOf(findAll(letterOf(c.letter), c.pattern, c.options)), c.matches) << c.name;
  }
}

TEST(FindTest, PickingTheMatchToGoToWrapsAtEitherEnd) {
  const LetterBuffer letter = letterOf({"fee fee", "", "fee"});
  const std::vector<FindMatch> m = findAll(letter, "fee", {});  // 1:1 1:5 3:1
  struct Case {
    // With atPlace a match that starts exactly at from is taken. Without it the search goes on
    // past that match, which is what repeating a find needs to move at all.
    TextPlace from;
    bool backwards, atPlace;
    // The index counts from 0 in the list of matches, and -1 means that there is none to go to.
    int index;
    bool wrapped;
  };
  // From {1, 6} forwards the next start is 3:1, index 2. From {3, 1} nothing lies after it, so
  // index 0 comes with wrapped set. Backwards from {9, 1} the last match is simply the nearest
  // one, so there is no wrap.
  const Case cases[] = {
      {{1, 1}, false, true, 0, false},  {{1, 1}, false, false, 1, false}, {{1, 6}, false, false, 2, false},
      {{3, 1}, false, false, 0, true},  {{1, 5}, true, false, 0, false},  {{1, 1}, true, false, 2, true},
      {{9, 1}, true, false, 2, false},
  };
  for (const Case& c : cases) {
    FoundMatch f = pickMatch(m, c.from, c.backwards, c.atPlace);
    EXPECT_EQ(f.index, c.index) << c.from.line << ":" << c.from.column << " back " << c.backwards;
    EXPECT_EQ(f.wrapped, c.wrapped) << c.from.line << ":" << c.from.column << " back " << c.backwards;
  }
  // An empty list gives no match even where one at the place itself would be taken.
  EXPECT_EQ(pickMatch({}, {1, 1}, false, true).index, -1);
}

// A replacement that fits its line changes that line alone. One that goes past column 72, or a
// match over a line end, has its whole paragraph filled again, and the lines below move when the
// paragraph gets longer or shorter.
TEST(ReplaceTest, ATableOfReplacements) {
  struct Case {
    const char* name;
    std::vector<std::string> letter;
    std::string pattern, with;
    std::string after;    // the letter once the first match is replaced
    TextPlace continues;  // where the text after the replacement starts
  };
  const std::string full = std::string(61, 'a') + " Smyth is";  // 70 columns
  const Case cases[] = {
      {"inside a line, longer", {"Dear Mr Smyth, hello|", "next"}, "smyth", "Smithson", "Dear Mr Smithson, hello|/next",
       {1, 17}},
      {"inside a line, shorter", {"Dear Mr Smyth, hello|"}, "Smyth", "Li", "Dear Mr Li, hello|", {1, 11}},
      {"by nothing", {"Dear Mr Smyth, hello|"}, "Smyth, ", "", "Dear Mr hello|", {1, 9}},
      {"past column 72: the paragraph is refilled",
       {full, "here now|", "Next paragraph", "stays as it is|"},
       "smyth",
       "Smithsonian",
       std::string(61, 'a') + "/Smithsonian is here now|/Next paragraph/stays as it is|",
       {2, 13}},
      {"a refill that needs a line more moves the letter down",
       {std::string(70, 'b'), "x Smyth|", "after|"},
       "x",
       std::string(70, 'c'),
       "bbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbbb/"
       "cccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccccc/Smyth|/after|",
       {3, 1}},
      {"over a line end", {"Dear Mr", "Smyth, hello|", "after|"}, "mr smyth", "Ms Li", "Dear Ms Li, hello|/after|",
       {1, 11}},
      {"the refill keeps the first line's indentation", {"   Dear Mr", "Smyth, hello|"}, "mr smyth", "Ms Li",
       "   Dear Ms Li, hello|", {1, 14}},
      {"blanks that go past column 72 with the replacement", {std::string(60, 'x') + " Smyth|"}, "smyth",
       "Li" + std::string(18, ' '), std::string(60, 'x') + " Li|", {1, 73}},
      {"a refill that needs a line less moves the letter up",
       {"one two", "three four|", "after|"},
       "two three",
       "2 3",
       "one 2 3 four|/after|",
       {1, 9}},
  };
  for (const Case& c : cases) {
    LetterBuffer letter = letterOf(c.letter);
    // The places in m belong to the letter as it is now. Once a match is replaced, later places
    // may no longer be right, so just the first is used.
    const std::vector<FindMatch> m = findAll(letter, c.pattern, {});
    ASSERT_FALSE(m.empty()) << c.name;
    // The anchor line is passed by reference because a refill can move it. These letters have no
    // anchor mark, so 0 is given.
    int16_t anchor = 0;
    Replacement r = replaceMatch(letter, m[0], c.with, anchor);
    EXPECT_TRUE(r.done) << c.name;
    EXPECT_EQ(textOf(letter), c.after) << c.name;
    EXPECT_EQ(r.after, c.continues) << c.name << ": " << r.after.line << ":" << r.after.column;
    // Every line must keep its 72 columns and its mark, also those moved or newly filled, since
    // the rest of the editor finds the mark by its column.
    for (int n = 1; n <= letterLines; ++n) ASSERT_EQ(letter.line(n).size(), 73u) << c.name;
  }
}

TEST(ReplaceTest, ARefillThatDoesNotFitChangesNothing) {
  std::vector<std::string> lines(letterLines, "text|");
  lines[0] = std::string(70, 'b');
  lines[1] = "x end|";
  LetterBuffer letter = letterOf(lines);
  const LetterBuffer before = letter;
  int16_t anchor = 0;
  Replacement r = replaceMatch(letter, findAll(letter, "x", {})[0], std::string(70, 'c'), anchor);
  EXPECT_FALSE(r.done);
  EXPECT_EQ(letter.lines, before.lines);
}

TEST(ReplaceTest, TheAnchorLineFollowsARefill) {
  LetterBuffer letter = letterOf({std::string(61, 'a') + " Smyth", "\x01here now|", "below|", "\x01"});
  int16_t anchor = 2;
  replaceMatch(letter, findAll(letter, "smyth", {})[0], "Smithsonian", anchor);
  EXPECT_EQ(letter.at(2, 13), anchorMark) << textOf(letter);
  EXPECT_EQ(anchor, 2);
  // A refill that needs a line more moves an anchor line below it down.
  letter = letterOf({std::string(70, 'b'), "x Smyth|", "below|", "\x01"});
  anchor = 4;
  // The paragraph grows from two lines to three, which moves the lines below it down by one. The
  // recorded number has to go along with the mark, from 4 to 5.
  replaceMatch(letter, findAll(letter, "x", {})[0], std::string(70, 'c'), anchor);
  EXPECT_EQ(anchor, 5);
  EXPECT_EQ(letter.at(5, 1), anchorMark);
}

// The page counts come from the same model printing uses: for each letter, the number of sheets
// the printer output of the letter makes, and the sheet each line's text is printed on.
TEST(CountsTest, PagesAreThoseThePrintedLetterMakes) {
  struct Case {
    const char* name;
    std::vector<std::string> letter;
  };
  std::vector<std::string> long130;
  // Each line has its own number, so finding a line's text on a sheet proves that it is that line
  // and not another one like it.
  for (int i = 1; i <= 130; ++i) long130.push_back("line " + std::to_string(i));
  std::vector<std::string> forced = long130;
  forced[19] = "---";
  forced[20] = "---";
  forced[129] = "---";
  const Case cases[] = {
      {"57 lines", std::vector<std::string>(long130.begin(), long130.begin() + 57)},
      {"58 lines", std::vector<std::string>(long130.begin(), long130.begin() + 58)},
      {"130 lines", long130},
      {"page breaks, two in a row and one last", forced},
      {"a page break first", {"---", "after"}},
      {"one line", {"x"}},
  };
  for (const Case& c : cases) {
    const LetterBuffer letter = letterOf(c.letter);
    const int lines = static_cast<int>(c.letter.size());
    // The sheets are made from what the printer would be sent, so the page numbers are checked
    // against the output itself and not against a table of expected numbers.
    const std::vector<PrintedSheet> sheets = printedSheets(letterPrinterOutput(letter, lines));
    EXPECT_EQ(pageOfLetterLine(letter, lines), static_cast<int>(sheets.size())) << c.name;
    for (int n = 1; n <= lines; ++n) {
      // A top-of-page line prints no text of its own to look for. Its effect shows in the pages of
      // the lines after it.
      if (isTopOfPage(letter.line(n))) continue;
      const int page = pageOfLetterLine(letter, n);
      // The page is used as an index just below, so a number that is too high has to stop the test
      // first.
      ASSERT_LE(page, static_cast<int>(sheets.size())) << c.name << " line " << n;
      bool there = false;
      // The printed line has a blank where the letter has its mark, so the mark is cut off and a
      // blank put in its place before comparing.
      for (const std::string& l : sheets[static_cast<size_t>(page - 1)].lines) there = there || l == letter.line(n).substr(0, 72) + " ";
      EXPECT_TRUE(there) << c.name << ": line " << n << " not on page " << page;
    }
  }
}

TEST(CountsTest, LinesWordsAndCharacters) {
  const LetterBuffer letter = letterOf({"Dear Mr  Smith,|", "", "---", "\x01Thank you|", "", ""});
  // The 4 is the cursor's line, which stands after the page break and so on page 2. The blank line
  // and the rule count as lines, while the two blank lines at the end do not.
  const LetterCounts n = countLetter(letter, 4);
  EXPECT_EQ(n.lines, 4);
  EXPECT_EQ(n.words, 5);
  EXPECT_EQ(n.characters, 15 + 9);  // inner blanks count; the rule and the anchor mark do not
  EXPECT_EQ(n.pages, 2);
  EXPECT_EQ(n.cursorPage, 2);
  // A letter with no text still has one page, although it has no lines or words.
  const LetterCounts empty = countLetter(LetterBuffer{}, 1);
  EXPECT_EQ(empty.lines, 0);
  EXPECT_EQ(empty.words, 0);
  EXPECT_EQ(empty.pages, 1);
}
}  // namespace
