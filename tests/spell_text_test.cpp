// The spelling check's text rules, alone: the words asked about and their order, the code page
// and UTF-8, the suggestions offered, and a replacement put into the letter.
#include <gtest/gtest.h>

#include "spell/spell_text.h"

namespace {

// Gives the 73 characters of a stored line: the text cut or padded to 72 columns, then the mark.
// Text past column 72 is dropped without a word, so a test that needs a full line checks its
// length itself.
std::string textLine(std::string_view text, char mark = ' ') {
  std::string l(text.substr(0, 72));
  l.resize(72, ' ');
  return l + mark;
}

LetterBuffer letterOf(std::initializer_list<std::pair<const char*, char>> lines) {
  LetterBuffer l;
  int n = 1;
  for (auto [text, mark] : lines) l.line(n++) = textLine(text, mark);
  return l;
}

std::vector<std::string> askedWords(const LetterBuffer& l, int line) {
  std::vector<std::string> out;
  for (const WordSpan& w : wordsOfLine(l, line))
    if (askedAbout(wordText(l, w))) out.push_back(wordText(l, w));
  return out;
}

// Words with a digit, single letters and closed {{ }} fields are not asked about. An apostrophe
// belongs to a word only inside it, a hyphen parts two words, and a {{ that is never closed hides
// nothing.
TEST(SpellText, WhichWordsAreAskedAbout) {
  struct Case {
    const char* line;
    std::vector<std::string> asked;
  } cases[] = {
      {"Dear Mr Smith, thank you.", {"Dear", "Mr", "Smith", "thank", "you"}},
      {"Dear {{name}}, your {{ order no }} is A4 and 2nd, I am a", {"Dear", "your", "is", "and", "am"}},
      {"don't 'quoted' well-known", {"don't", "quoted", "well", "known"}},
      {"M\x81ller stra\xE1" "e na\x8Bve", {"M\x81ller", "stra\xE1" "e", "na\x8Bve"}},  // code page letters
      {"unclosed {{field and x", {"unclosed", "field", "and"}},
      {"123 4th ''", {}},
  };
  for (const Case& c : cases) {
    LetterBuffer l = letterOf({{c.line, ' '}});
    EXPECT_EQ(askedWords(l, 1), c.asked) << c.line;
  }
  LetterBuffer page;
  page.line(1) = topOfPageLine();
  EXPECT_TRUE(wordsOfLine(page, 1).empty());
}

TEST(SpellText, TheWalkGoesFromTheCursorsWordToTheEndThenFromTheStart) {
  LetterBuffer l = letterOf({{"one two three", ' '}, {"", ' '}, {"four five", ' '}});
  // "two" fills columns 5 to 7, so a cursor in column 6 is taken back to column 5 and the word is
  // asked about whole.
  TextPlace start = walkStart(l, {1, 6});  // inside "two"
  EXPECT_EQ(start, (TextPlace{1, 5}));
  std::vector<std::string> order;
  WalkOrder walk = startWalk(l, {1, 6});
  while (std::optional<WordSpan> w = nextWalkedWord(l, walk)) order.push_back(wordText(l, *w));
  EXPECT_EQ(order, (std::vector<std::string>{"two", "three", "four", "five", "one"}));
  EXPECT_EQ(walkStart(l, {1, 4}), (TextPlace{1, 4}));  // on a blank: the place itself
}

TEST(SpellText, CodePageAndUtf8) {
  EXPECT_EQ(codePageToUtf8("M\x81ller stra\xE1" "e"), "Müller straße");
  EXPECT_EQ(utf8ToCodePage("naïve Çà"), std::optional<std::string>("na\x8Bve \x80\x85"));
  // One letter the code page lacks fails the whole text; nothing is dropped or replaced here.
  EXPECT_EQ(utf8ToCodePage("œuvre"), std::nullopt);
  EXPECT_EQ(utf8ToCodePage("\xC3"), std::nullopt);        // cut UTF-8
  EXPECT_EQ(utf8ToCodePage("a\xC0\xBA"), std::nullopt);   // an overlong ':'
  EXPECT_EQ(utf8ToCodePage("\xED\xA0\x80"), std::nullopt);  // a surrogate
  // Where utf8ToCodePage gives up, inCodePageLetters writes a near form: the ligature becomes two
  // letters, the second in the case the word calls for, and Î loses its accent. Letters the code
  // page has, such as ü, stay, and a text with no near form gives nothing.
  struct Case {
    const char* utf8;
    std::optional<std::string> letters;
  } cases[] = {{"œuvre", "oeuvre"}, {"Œuvre", "Oeuvre"}, {"ŒUVRE", "OEUVRE"}, {"Île", "Ile"},
               {"cœur", "coeur"},   {"Müller", "M\x81ller"}, {"日本", std::nullopt}};
  for (const Case& c : cases) EXPECT_EQ(inCodePageLetters(c.utf8), c.letters) << c.utf8;
}

TEST(SpellText, AWordEqualToAnUnholdableSuggestionInCodePageLettersIsRight) {
  EXPECT_TRUE(rightInCodePageLetters("oeuvre", {"œuvre", "ouvre"}));
  EXPECT_TRUE(rightInCodePageLetters("Oeuvre", {"Œuvre"}));
  EXPECT_TRUE(rightInCodePageLetters("Oeuvre", {"œuvre"}));  // at the start of a sentence
  // A suggestion the code page holds does not make the word right: the word is misspelt.
  EXPECT_FALSE(rightInCodePageLetters("Muller", {"Müller", "Muller"}));
  // The letters must match in order: œuvre comes to oeuvre, not ouevre.
  EXPECT_FALSE(rightInCodePageLetters("ouevre", {"œuvre"}));
}

TEST(SpellText, OfferedSuggestionsAreThoseTheCodePageHolds) {
  // "cœur" goes because the code page cannot hold it, the second "cour" as a repeat and "coeur" as
  // the word asked about. The rest keep the helper's order.
  EXPECT_EQ(offeredSuggestions("coeur", {"cœur", "cour", "codeur", "cour", "coeur"}),
            (std::vector<std::string>{"cour", "codeur"}));
  EXPECT_EQ(offeredSuggestions("x", {"Müller", std::string(41, 'a'), "b"}),
            (std::vector<std::string>{"M\x81ller", "b"}));
  std::vector<std::string> many(12, "");
  // The twelve words are made different so that the limit of eight, and not the dropping of
  // repeats, cuts the list.
  for (size_t i = 0; i < many.size(); ++i) many[i] = "w" + std::to_string(i);
  EXPECT_EQ(offeredSuggestions("x", many).size(), 8u);
}

TEST(SpellText, AReplacementThatFitsStaysInItsLine) {
  LetterBuffer l = letterOf({{"Thank you for teh letter.", paragraphMark}, {"Next", ' '}});
  int16_t anchor = 0;
  // The span is line, first column and length: "teh" fills columns 15 to 17. The place returned is
  // the column just after the new word, 18.
  Replaced r = replaceWord(l, {1, 15, 3}, "the", anchor);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(l.line(1), textLine("Thank you for the letter.", paragraphMark));
  EXPECT_EQ(r.after, (TextPlace{1, 18}));
  EXPECT_EQ(r.linesAdded, 0);
  // The same span serves again because "the" now fills the columns "teh" had.
  r = replaceWord(l, {1, 15, 3}, "a", anchor);  // shorter: the rest of the line moves left
  EXPECT_EQ(l.line(1), textLine("Thank you for a letter.", paragraphMark));
  EXPECT_EQ(l.line(2), textLine("Next"));
}

TEST(SpellText, AReplacementThatNoLongerFitsRefillsItsParagraph) {
  // 72 columns full: the longer word carries the last words down, the paragraph grows by a
  // line and the lines below move down with the anchor line.
  std::string first = "  We thank you for yuor order of the seventh and send the goods today by";
  ASSERT_EQ(first.size(), 72u);
  LetterBuffer l = letterOf({{first.c_str(), ' '},
                             {"rail, as agreed on the telephone and in your letter of the second.", ' '},
                             {"The invoice follows.", paragraphMark},
                             {"Yours \x01sincerely", paragraphMark}});
  int16_t anchor = 4;
  Replaced r = replaceWord(l, {1, 20, 4}, "your very kind", anchor);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(l.line(1), textLine("  We thank you for your very kind order of the seventh and send the"));
  EXPECT_EQ(l.line(2), textLine("goods today by rail, as agreed on the telephone and in your letter of"));
  EXPECT_EQ(l.line(3), textLine("the second. The invoice follows.", paragraphMark));
  EXPECT_EQ(l.line(4), textLine("Yours \x01sincerely", paragraphMark));
  EXPECT_EQ(r.linesAdded, 0);
  EXPECT_EQ(r.after, (TextPlace{1, 34}));
  EXPECT_EQ(anchor, 4);

  // A paragraph that needs one more line opens it, the anchor line following.
  LetterBuffer g = letterOf({{first.c_str(), paragraphMark}, {"Yours \x01sincerely", paragraphMark}});
  anchor = 2;
  // "Ourselves" is seven longer than "We", which makes 79 columns, so "today by" goes down. The
  // paragraph has no second line to take it, so one is opened, the paragraph mark moves on to it
  // and the anchor goes from 2 to 3.
  r = replaceWord(g, {1, 3, 2}, "Ourselves", anchor);
  ASSERT_TRUE(r.done);
  EXPECT_EQ(g.line(1), textLine("  Ourselves thank you for yuor order of the seventh and send the goods"));
  EXPECT_EQ(g.line(2), textLine("today by", paragraphMark));
  EXPECT_EQ(g.line(3), textLine("Yours \x01sincerely", paragraphMark));
  EXPECT_EQ(r.linesAdded, 1);
  EXPECT_EQ(anchor, 3);
}

TEST(SpellText, AReplacementWithoutRoomChangesNothing) {
  std::string full(72, 'x');
  // Four characters replace four, so the line stays exactly 72 columns full.
  full.replace(0, 4, "teh ");
  LetterBuffer l;
  l.line(1) = textLine(full, paragraphMark);
  // Every line is in use and is a paragraph of its own, so the carried word can neither join the
  // next line nor have a new one opened for it.
  for (int n = 2; n <= letterLines; ++n) l.line(n) = textLine("line", paragraphMark);
  const LetterBuffer before = l;
  int16_t anchor = 0;
  EXPECT_FALSE(replaceWord(l, {1, 1, 3}, "there", anchor).done);
  EXPECT_EQ(l.lines, before.lines);
}

}  // namespace
