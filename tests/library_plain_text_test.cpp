// Text written elsewhere as import reads it: characters the PC character set lacks come in as
// their plain equivalents (and are refused under --strict, or when they have none), and a text
// that marks no paragraph end gets its ends where a reader sees them, so that F5 and F6 refill
// only the paragraphs' text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/layout.h"
#include "library/letter_text.h"
#include "library/plain_text.h"
#include "support/library_builder.h"

namespace {

// Strict turns off only the replacing of characters; the search for paragraph ends stays on, so a
// test that passes true still gets plain paragraphs. A default TextReadingRules, used further
// down, is the literal reading.
TextReadingRules importRules(bool strict = false) {
  TextReadingRules rules;
  rules.plainEquivalents = !strict;
  rules.plainParagraphs = true;
  return rules;
}

// The letter's text lines, trimmed, with "|" after each that ends a paragraph.
std::vector<std::string> shape(const LetterBuffer& letter, int lines) {
  // Letter lines count from 1 and hold the text at indexes 0 to 71 and the mark at 72. The mark
  // thus shows apart from the text: a blank line gives "" without a mark and "|" with one, while a
  // page break's row gets no "|" because its mark is a different one.
  std::vector<std::string> out;
  for (int n = 1; n <= lines; ++n) {
    const std::string& l = letter.line(n);
    // The search starts at index 71, so a mark in the last column is never taken for text.
    size_t end = l.find_last_not_of(' ', 71);
    std::string text = end == std::string::npos ? "" : l.substr(0, end + 1);
    out.push_back(text + (l[72] == paragraphMark ? "|" : ""));
  }
  return out;
}

TEST(PlainTextTest, CharactersTheCodePageLacksComeInAsPlainOnes) {
  struct Case {
    const char* what;
    std::string line;      // line 3 of the text
    std::string expected;  // the letter's line 1, trimmed
    // Counts characters of the source, not of the result: an ellipsis that becomes three dots
    // counts once, and a character that is dropped counts too.
    int replaced;
  };
  // The expected strings are code page bytes. A literal is split after "\xA2" because the "d" that
  // follows is a hex digit and would be read as part of the escape. That case holds seven letters
  // beyond ASCII but expects 6, since the code page has the accented o and keeps it.
  const Case cases[] = {
      {"quotes", "\u2018single\u2019 \u201Cdouble\u201D \u201Alow\u201B \u201Elow\u201F \u2039a\u203A",
       "'single' \"double\" ,low' ,,low\" <a>", 10},
      {"dashes and the ellipsis", "a\u2013b \u2014 c\u2012d\u2010e \u2212 f\u2026", "a-b - c-d-e - f...", 6},
      {"spaces of every width", "a\u00A0b\u2009c\u202Fd\u2003e\u3000f", "a b c d e f", 5},
      {"invisible characters are dropped", "in\u00ADvis\u200Bible\uFEFF", "invisible", 3},
      {"a combining accent goes, the letter stays", "cafe\u0301", "cafe", 1},
      {"letters the code page lacks", "\u00C0 \u00D8 \u0141\u00F3d\u017A \u0160koda \u0152uvre", "A O L\xA2" "dz Skoda OEuvre", 6},
      {"signs", "\u20AC5 \u00A9 \u2122 \uFB01le \u00BE", "EUR5 (C) (TM) file 3/4", 5},
      {"what the code page has stays", "Caf\u00E9 \u00BD \u00A3 \u2022 \u00AB\u00BB", "Caf\x82 \xAB \x9C \x07 \xAE\xAF", 0},
  };
  for (const Case& c : cases) {
    TextReading r = readLetterText("T\n\n" + c.line + "\u21B5\n", importRules());
    ASSERT_TRUE(r.letter) << c.what << ": " << r.refusal.message;
    EXPECT_EQ(shape(r.letter->letter, 1)[0], c.expected + "|") << c.what;
    EXPECT_EQ(r.replaced, c.replaced) << c.what;
  }
}

TEST(PlainTextTest, ReplacementsAreCountedAtTheirPlacesAndStrictRefusesThem) {
  const std::string text = "Smith\u2019s letter\n\nIt\u2019s \u201Cdone\u201D\u2026\nok\n\u2013 \u2013 \u2013\n";
  TextReading r = readLetterText(text, importRules());
  ASSERT_TRUE(r.letter) << r.refusal.message;
  EXPECT_EQ(r.letter->title, "Smith's letter");
  EXPECT_EQ(r.replaced, 8);
  ASSERT_EQ(r.firstReplacements.size(), replacementsKept);
  // Columns count characters of the source line, from 1. The opening double quote is in column 6
  // although the apostrophe before it takes three bytes in UTF-8. The table needs at least
  // replacementsKept entries, as the loop indexes it up to that number.
  const TextReplacement expected[] = {{1, 6, 0x2019, "'"}, {3, 3, 0x2019, "'"}, {3, 6, 0x201C, "\""},
                                      {3, 11, 0x201D, "\""}, {3, 12, 0x2026, "..."}};
  for (size_t i = 0; i < replacementsKept; ++i) {
    EXPECT_EQ(r.firstReplacements[i].line, expected[i].line) << i;
    EXPECT_EQ(r.firstReplacements[i].column, expected[i].column) << i;
    EXPECT_EQ(r.firstReplacements[i].from, expected[i].from) << i;
    EXPECT_EQ(r.firstReplacements[i].to, expected[i].to) << i;
  }

  // --strict refuses the first of them at its place, as the form does; so does the literal form.
  for (TextReadingRules rules : {importRules(true), TextReadingRules{}}) {
    TextReading strict = readLetterText(text, rules);
    ASSERT_FALSE(strict.letter);
    EXPECT_EQ(strict.refusal.line, 1);
    EXPECT_EQ(strict.refusal.column, 6);
    EXPECT_NE(strict.refusal.message.find("U+2019"), std::string::npos) << strict.refusal.message;
  }
  // The no-break space is in the code page: strict keeps it as its byte.
  TextReading nbsp = readLetterText("T\n\na\u00A0b\n", importRules(true));
  ASSERT_TRUE(nbsp.letter);
  // 0xFF is the code page's own no-break space, so nothing is replaced. The literal is split
  // because "b" would extend the hex escape.
  EXPECT_EQ(nbsp.letter->letter.line(1).substr(0, 3), "a\xFF" "b");

  // A character without a plain equivalent is refused either way.
  for (bool strictly : {false, true}) {
    TextReading none = readLetterText("T\n\nok\n\u4E2D\u6587\n", importRules(strictly));
    ASSERT_FALSE(none.letter) << strictly;
    EXPECT_EQ(none.refusal.line, 4);
    EXPECT_EQ(none.refusal.column, 1);
    EXPECT_NE(none.refusal.message.find("U+4E2D"), std::string::npos) << none.refusal.message;
  }
  // Null means that there is no equivalent, which is what makes the reading refuse the character
  // even when it is not strict.
  EXPECT_EQ(plainEquivalent(U'\u4E2D'), nullptr);
  EXPECT_EQ(plainEquivalent(U'\U0001F600'), nullptr);
}

// A plain letter as a word processor or a mail leaves it: wrapped at 60 columns, no marks.
const char* const plainLetter =
    "Reply to Mr Smith\n"
    "\n"
    "Mr J Smith\n"
    "12 High Street\n"
    "Newtown\n"
    "NT1 2AB\n"
    "\n"
    "1 March\n"
    "\n"
    "Dear Mr Smith,\n"
    "\n"
    "Thank you for your letter of the twentieth, which reached us\n"
    "on Monday. We have looked into the matter of the missing\n"
    "parcel and found that it was sent to your old address.\n"
    "A new parcel went out to you today.\n"
    "We are sorry for the trouble this has caused you, and we hope\n"
    "that the new parcel reaches you in good time.\n"
    "\n"
    "    If there is anything else, please write to us again; we\n"
    "answer every letter within a week.\n"
    "\n"
    "Yours sincerely,\n"
    "\n"
    "\n"
    "Jane Brown\n"
    "Customer Service\n";

TEST(PlainTextTest, PlainParagraphsEndWhereAReaderSeesThem) {
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> expected;
  };
  // In the plain letter, whose widest line has 61 columns, the line ending "missing" has 56 and
  // could not have taken "parcel" as well (63), so it runs on. The line ending "address." has 54
  // and had room for "A" (56), so it ends a paragraph. The last line of a text gets no mark. In
  // the long line case "word", 70 x's and "end" each take a line, as any two of them joined pass
  // 72 columns, and only the last is marked.
  const Case cases[] = {
      {"an address, a salutation, paragraphs and a signature", plainLetter,
       {"Mr J Smith|", "12 High Street|", "Newtown|", "NT1 2AB|", "|", "1 March|", "|", "Dear Mr Smith,|", "|",
        "Thank you for your letter of the twentieth, which reached us",
        "on Monday. We have looked into the matter of the missing",
        "parcel and found that it was sent to your old address.|",
        "A new parcel went out to you today.|",
        "We are sorry for the trouble this has caused you, and we hope",
        "that the new parcel reaches you in good time.|", "|",
        "    If there is anything else, please write to us again; we",
        "answer every letter within a week.|", "|", "Yours sincerely,|", "|", "|", "Jane Brown|",
        "Customer Service"}},
      {"a short line before a long word is full; an indented line starts a paragraph",
       "T\n\nsee the page at\nhttps://example.org/a/very/long/address/that/fills/the/line\nand then more "
       "text that runs nearly as long as the address\n  indented start\nof the next\n",
       {"see the page at", "https://example.org/a/very/long/address/that/fills/the/line",
        "and then more text that runs nearly as long as the address|", "  indented start|", "of the next"}},
      {"a page break ends the paragraph before it",
       "T\n\nthe first page ends on a line as long as the others\nhere\f\nnext page\n",
       {"the first page ends on a line as long as the others", "here|", std::string(72, '\xC4'), "next page"}},
      {"a long line is refilled as one paragraph among plain ones",
       "T\n\nDear Sir,\n" + std::string("word ") + std::string(70, 'x') + " end\nSigned\n",
       {"Dear Sir,|", "word", std::string(70, 'x'), "end|", "Signed"}},
      {"a text with a mark is taken literally", "T\n\nMr J Smith\nNewtown\u21B5\n\nDear Sir,\n",
       {"Mr J Smith", "Newtown|", "", "Dear Sir,"}},
  };
  for (const Case& c : cases) {
    TextReading r = readLetterText(c.text, importRules());
    ASSERT_TRUE(r.letter) << c.what << ": " << r.refusal.message;
    // Comparing over the letter's own line count also catches a line too many or too few.
    EXPECT_EQ(shape(r.letter->letter, r.letter->lines), c.expected) << c.what;
  }
  // Read literally (the form's own reading), a plain text keeps its lines without marks.
  TextReading literal = readLetterText(plainLetter);
  ASSERT_TRUE(literal.letter);
  // Column 73, counted from 1, is the mark column that shape reads at index 72.
  for (int n = 1; n <= literal.letter->lines; ++n) EXPECT_EQ(literal.letter->letter.at(n, 73), ' ') << n;
}

TEST(PlainTextTest, ALetterWithoutMarksComesBackThroughImportAsItWas) {
  struct Case {
    const char* what;
    std::vector<std::string> lines;
    bool flagged;  // the text form says the letter is to be taken as it is
  };
  // The flag is expected just where plain reading would add ends the letter lacks. In the second
  // case the lines have 71 and 70 columns, and "end" would bring the second to 74, so both read as
  // full and no flag is needed. "Mr J Smith" has room for "Newtown" and would gain a mark.
  const Case cases[] = {
      {"one line", {textLine("Meeting at noon")}, false},
      {"one paragraph of full lines",
       {textLine(std::string(68, 'a') + " bb"), textLine(std::string(70, 'c')), textLine("end")}, false},
      {"lines a plain text would end", {textLine("Mr J Smith"), textLine("Newtown")}, true},
      {"a blank line between", {textLine("one"), blankLine(), textLine("two")}, true},
      {"a page break first", {topOfPageLine(), textLine("short"), textLine("lines")}, true},
  };
  for (const Case& c : cases) {
    LetterBuffer letter;
    for (size_t i = 0; i < c.lines.size(); ++i) letter.line(static_cast<int>(i) + 1) = c.lines[i];
    const std::string text = letterText(textField("T", 50), letter, 0);
    // Checked both ways: a flag on a letter that does not need it fails as well.
    EXPECT_EQ(text.find("\u27E6mark 20\u27E7") != std::string::npos, c.flagged) << c.what << "\n" << text;
    TextReading r = readLetterText(text, importRules());
    ASSERT_TRUE(r.letter) << c.what;
    // Compares whole lines with their mark column, so an added paragraph end fails even where the
    // words agree.
    EXPECT_EQ(r.letter->letter.lines, letter.lines) << c.what << "\n" << text;
  }
}

TEST(PlainTextTest, RefillingAPlainLetterKeepsItsShape) {
  TextReading r = readLetterText(plainLetter, importRules());
  ASSERT_TRUE(r.letter);
  LetterBuffer letter = r.letter->letter;
  int16_t anchor = 0;
  int end = reformatLetter(letter, anchor);
  // Words move up only within a paragraph: "on Monday." joins the line above it, while the
  // address, the blank lines and the indent stay. The last line is still unmarked.
  const std::vector<std::string> refilled = {
      "Mr J Smith|", "12 High Street|", "Newtown|", "NT1 2AB|", "|", "1 March|", "|", "Dear Mr Smith,|", "|",
      "Thank you for your letter of the twentieth, which reached us on Monday.",
      "We have looked into the matter of the missing parcel and found that it",
      "was sent to your old address.|", "A new parcel went out to you today.|",
      "We are sorry for the trouble this has caused you, and we hope that the",
      "new parcel reaches you in good time.|", "|",
      "    If there is anything else, please write to us again; we answer every",
      "letter within a week.|", "|", "Yours sincerely,|", "|", "|", "Jane Brown|", "Customer Service"};
  EXPECT_EQ(shape(letter, static_cast<int>(refilled.size())), refilled);
  // The line after the refilled text must be blank, so no remnant of the old lines is left behind
  // it.
  EXPECT_TRUE(isBlankLine(letter.line(static_cast<int>(refilled.size()) + 1)));
  // Justifying takes the end that the refill returned, so the refill has to come first.
  justifyLetter(letter, end);
  EXPECT_EQ(letter.line(10).substr(0, 72),
            "Thank  you for your letter of the twentieth, which reached us on Monday.");
  EXPECT_EQ(shape(letter, 9), std::vector<std::string>(refilled.begin(), refilled.begin() + 9));
}

}  // namespace
