// Copying, cutting and pasting runs of the letter's text, without a screen.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/clipboard.h"

namespace {
// Letters written as their lines: a trailing '|' is the paragraph-end mark, "====" a
// top-of-page line; the lines after them are blank.
constexpr const char* rule = "====";

// Builds the letter each test starts from: entry i goes to line i + 1, as the letter's lines count
// from 1. A line is stored as its text padded or cut to the text columns, then one mark character,
// so "Two|" becomes "Two", blanks and the paragraph-end mark.
LetterBuffer letterOf(const std::vector<std::string>& lines) {
  LetterBuffer l;
  for (size_t i = 0; i < lines.size(); ++i) {
    std::string t = lines[i];
    std::string& line = l.line(static_cast<int>(i) + 1);
    if (t == rule) {
      line = topOfPageLine();
      continue;
    }
    char mark = ' ';
    // The '|' has to come off before the padding below, or it would stand in the letter as text.
    if (!t.empty() && t.back() == '|') {
      mark = paragraphMark;
      t.pop_back();
    }
    t.resize(textColumns, ' ');
    line = t + mark;
  }
  return l;
}

// Turns a letter back into the notation letterOf reads, so that a result can be compared with a
// plain list. Blank lines at the end are dropped and an empty letter gives an empty list; blank
// lines between texts stay as "".
std::vector<std::string> linesOf(const LetterBuffer& l) {
  int last = letterLines;
  while (last > 0 && isBlankLine(l.line(last))) --last;
  std::vector<std::string> out;
  for (int n = 1; n <= last; ++n) {
    const std::string& line = l.line(n);
    if (isTopOfPage(line)) {
      out.push_back(rule);
      continue;
    }
    std::string t = line.substr(0, textColumns);
    // On a line of blanks find_last_not_of gives npos, and npos + 1 is 0, so the whole text is
    // erased.
    t.erase(t.find_last_not_of(' ') + 1);
    if (line[markColumn - 1] == paragraphMark) t += '|';
    out.push_back(t);
  }
  return out;
}

using Lines = std::vector<std::string>;

const Lines twoParagraphs = {"Dear Sir,|", "", "Thank you for your letter of", "the 3rd.|", "Yours faithfully|"};

struct CutCase {
  const char* name;
  Lines letter;
  TextPlace from, to;
  Lines afterCut;
};

// Each cut, and the same text pasted back where it came from, which gives the letter again.
TEST(ClipboardTest, CutTakesTheSpanOutAndAPasteThereBringsItBack) {
  // The end of a span is the first place not taken: {3, 11} to {3, 15} takes "for " and leaves the
  // 'y' at column 15. An end at column 1 takes the line before it with its mark, while {5, 17},
  // just after the 16 letters of "Yours faithfully", leaves the mark on the line.
  const CutCase cases[] = {
      {"inside a line", twoParagraphs, {3, 11}, {3, 15}, {"Dear Sir,|", "", "Thank you your letter of", "the 3rd.|", "Yours faithfully|"}},
      {"across a paragraph end", twoParagraphs, {1, 5}, {3, 6}, {"Dear you for your letter of", "the 3rd.|", "Yours faithfully|"}},
      {"whole lines", twoParagraphs, {3, 1}, {5, 1}, {"Dear Sir,|", "", "Yours faithfully|"}},
      {"a paragraph's last line with its mark", twoParagraphs, {4, 1}, {5, 1}, {"Dear Sir,|", "", "Thank you for your letter of", "Yours faithfully|"}},
      {"a top-of-page line", {"One|", rule, "Two|"}, {2, 1}, {3, 1}, {"One|", "Two|"}},
      {"the letter's end", twoParagraphs, {5, 6}, {5, 17}, {"Dear Sir,|", "", "Thank you for your letter of", "the 3rd.|", "Yours|"}},
      {"to the letter's last line", twoParagraphs, {2, 1}, {6, 1}, {"Dear Sir,|"}},
  };
  for (const CutCase& c : cases) {
    SCOPED_TRACE(c.name);
    LetterBuffer l = letterOf(c.letter);
    const TextSpan span = spanBetween(l, c.to, c.from);  // either order
    // The copy has to come before the cut, which takes the text out of the letter.
    const ClippedText clipped = copySpan(l, span);
    EXPECT_EQ(cutSpan(l, span), c.from);
    EXPECT_EQ(linesOf(l), c.afterCut);
    // The place returned is where the pasted text ends. With the same text back in its old place,
    // that is the end of the span that was cut.
    const std::optional<TextPlace> end = pasteText(l, c.from, clipped);
    ASSERT_TRUE(end);
    EXPECT_EQ(*end, c.to);
    EXPECT_EQ(linesOf(l), c.letter);
  }
}

TEST(ClipboardTest, ASpanThatMeetsARuleTakesItWholeOrNotAtAll) {
  LetterBuffer l = letterOf({"One|", rule, "Two|"});
  TextSpan s = spanBetween(l, {2, 30}, {3, 2});
  EXPECT_EQ(s.from, (TextPlace{2, 1}));
  s = spanBetween(l, {1, 2}, {2, 5});
  EXPECT_EQ(s.to, (TextPlace{3, 1}));
  const ClippedText c = copySpan(l, s);
  // From {1, 2} to {3, 1} there are two full lines, "ne" with its paragraph end and the rule.
  ASSERT_EQ(c.lines.size(), 2u);
  EXPECT_EQ(c.lines[1].mark, topOfPageMark);
  // A cut that ends just before a rule leaves the rule whole on its own line.
  cutSpan(l, spanBetween(l, {1, 3}, {2, 1}));
  EXPECT_EQ(linesOf(l), (Lines{"On", rule, "Two|"}));
}

struct PasteCase {
  const char* name;
  Lines letter;
  TextPlace at;
  ClippedText text;
  Lines after;
  TextPlace end;
};

TEST(ClipboardTest, APasteJoinsTheTextAroundItAndCarriesLongLines) {
  // Nine more characters make 78 columns. The words up to "llll" then fill 68, and "mmmm" would
  // reach column 73, so it starts the next line. The paste ends at column 6 + 9 = 15.
  const std::string longWords = "aaaa bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll mmmm nnnn";  // 69
  const PasteCase cases[] = {
      {"a paragraph into the middle of a line", {"Thank you for your letter|"}, {1, 11},
       {{{"A new paragraph.", paragraphMark}}, ""},
       {"Thank you A new paragraph.|", "for your letter|"}, {2, 1}},
      {"words into a line that then passes column 72", {longWords + "|"}, {1, 6}, {{}, "XXXXXXXX "},
       {"aaaa XXXXXXXX bbbb cccc dddd eeee ffff gggg hhhh iiii jjjj kkkk llll", "mmmm nnnn|"}, {1, 15}},
      {"text at a rule goes before it", {"One|", rule}, {2, 9}, {{}, "Two"}, {"One|", "Two", rule}, {3, 1}},
      {"a rule into the middle of a line", {"Before after|"}, {1, 8}, {{{std::string(72, ruleCharacter), topOfPageMark}}, ""},
       {"Before", rule, "after|"}, {3, 1}},
  };
  for (const PasteCase& c : cases) {
    SCOPED_TRACE(c.name);
    LetterBuffer l = letterOf(c.letter);
    const std::optional<TextPlace> end = pasteText(l, c.at, c.text);
    ASSERT_TRUE(end);
    EXPECT_EQ(linesOf(l), c.after);
    EXPECT_EQ(*end, c.end);
  }
}

TEST(ClipboardTest, APastePastLine150IsRefusedAndChangesNothing) {
  Lines full(149, "text");
  LetterBuffer l = letterOf(full);
  const LetterBuffer before = l;
  // Two whole lines on top of 149 would make 151. The refusal has to come before any line is
  // moved, which the comparison with the copy checks.
  EXPECT_FALSE(pasteText(l, {10, 1}, {{{"one", ' '}, {"two", ' '}}, ""}));
  EXPECT_EQ(l.lines, before.lines);
  // One more line still fits.
  EXPECT_TRUE(pasteText(l, {10, 1}, {{{"one", ' '}}, ""}));
  EXPECT_EQ(linesOf(l).size(), 150u);
}

TEST(ClipboardTest, AnAnchorMarkIsNeverPutInTwice) {
  LetterBuffer l = letterOf({std::string("\x01") + "Ref|", "Body|"});
  const ClippedText copied = copySpan(l, spanBetween(l, {1, 1}, {2, 1}));
  ASSERT_TRUE(pasteText(l, {2, 1}, copied));
  EXPECT_EQ(linesOf(l), (Lines{"\x01Ref|", "Ref|", "Body|"}));
  // Cut and put back elsewhere, the mark goes with its text.
  cutSpan(l, spanBetween(l, {1, 1}, {2, 1}));
  ASSERT_TRUE(pasteText(l, {3, 1}, copied));
  EXPECT_EQ(anchorLineOf(l), 3);
}

TEST(ClipboardTest, TypedTextEndsAParagraphAtEachLineEnd) {
  // A carriage return with a line feed counts as one line end, and either alone as one too. The
  // blank before a line end and the control character are dropped, and the tab becomes a blank.
  // Text after the last line end goes into rest, with no mark.
  const ClippedText t = textFromTyped("First line \r\nsecond\tline\rthird\x07\nlast");
  EXPECT_EQ(t.lines, (std::vector<ClippedLine>{{"First line", paragraphMark}, {"second line", paragraphMark},
                                                {"third", paragraphMark}}));
  EXPECT_EQ(t.rest, "last");
  EXPECT_EQ(clippedAsUtf8(t), "First line\nsecond line\nthird\nlast");
  // A rule has no text to give to other programs, so it becomes an empty line; the code page byte
  // becomes its two UTF-8 bytes.
  EXPECT_EQ(clippedAsUtf8({{{std::string(72, ruleCharacter), topOfPageMark}}, "\x84"}), "\n\xC3\xA4");
}
}  // namespace
