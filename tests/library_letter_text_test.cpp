// The letter text form on its own: every letter comes back from its text exactly, text from
// other programs reads as documented (tabs, CR LF, form feeds, long lines refilled), and
// what cannot be read is refused at its line and column.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "library/letter_text.h"
#include "support/library_builder.h"

namespace {

// Each U+2500 takes three bytes in UTF-8, so the 72 signs are 216 bytes, and cutting three bytes
// off the front leaves a rule of exactly 71 signs.
std::string rule() {
  std::string r;
  for (int i = 0; i < 72; ++i) r += "\u2500";
  return r;
}

LetterBuffer letterOf(const std::vector<std::string>& lines) {
  LetterBuffer l;
  for (size_t i = 0; i < lines.size(); ++i) l.line(static_cast<int>(i) + 1) = lines[i];
  return l;
}

// Every kind of line a letter file can hold, also those only foreign files have.
LetterBuffer everyKindOfLine() {
  // The bytes 1 to 255 without the blank are 254: three full lines of 72 and a rest of 38, which
  // is padded with 34 blanks below. Byte 0 has a line of its own there.
  std::string allBytes;
  for (int b = 1; b < 256; ++b)
    if (b != ' ') allBytes += static_cast<char>(b);
  return letterOf({
      textLine("    An indented first line of a paragraph that goes on", ' '),
      textLine("and ends here.", paragraphMark),
      blankLine(),
      textLine("", paragraphMark),                            // a blank line that ends a paragraph
      topOfPageLine(),
      textLine("Anchor \x01 mark, trailing blanks   ", ' '),
      std::string(72, 'x') + paragraphMark,                   // full to column 72
      allBytes.substr(0, 72) + ' ',
      allBytes.substr(72, 72) + paragraphMark,
      allBytes.substr(144, 72) + ' ',
      allBytes.substr(216) + std::string(72 - (allBytes.size() - 216), ' ') + ' ',
      std::string(72, static_cast<char>(196)) + ' ',          // looks like a page break, is text
      std::string(72, static_cast<char>(196)) + paragraphMark,
      textLine("text on a top-of-page line", '-'),
      textLine(std::string("zero ") + '\0' + " bytes" + '\0', ' '),
      textLine("an odd mark", 'Q'),
      textLine("", '\0'),
      std::string(71, ' ') + static_cast<char>(255) + ' ',    // a non-breaking space is not trimmed
  });
}

TEST(LetterTextTest, EveryLetterComesBackFromItsTextExactly) {
  struct Case {
    const char* what;
    std::string title;
    LetterBuffer letter;
    // Signed, because a stored anchor line may be out of range, such as -300, and must still come
    // back unchanged.
    int16_t anchorLine;
  };
  // All 150 lines are in use, and every third one ends a paragraph, so both marks occur
  // throughout.
  LetterBuffer full;
  for (int n = 1; n <= 150; ++n) full.line(n) = textLine("Line " + std::to_string(n), n % 3 ? ' ' : paragraphMark);
  LetterBuffer lastOnly;
  lastOnly.line(150) = textLine("only the last line");
  const Case cases[] = {
      {"every kind of line", "MINUTES", everyKindOfLine(), 6},
      {"an anchor line other than the mark's", "STALE ANCHOR", everyKindOfLine(), 0},
      {"a negative anchor line", "NEGATIVE", letterOf({textLine("x")}), -300},
      {"150 lines", std::string(50, 'T'), full, 0},
      {"text only on line 150", " LEADING BLANK", lastOnly, 0},
      {"an empty letter with a blank title", "", LetterBuffer{}, 0},
  };
  // Each letter goes to text, back to a letter and to text again, so a loss in either direction
  // shows up.
  for (const Case& c : cases) {
    const std::string text = letterText(textField(c.title, 50), c.letter, c.anchorLine);
    TextReading r = readLetterText(text);
    // An ASSERT, because the checks after it dereference r.letter; a failure ends the whole test,
    // not just this case.
    ASSERT_TRUE(r.letter) << c.what << ": line " << r.refusal.line << ", column " << r.refusal.column
                          << ": " << r.refusal.message << "\n" << text;
    EXPECT_EQ(r.letter->title, c.title) << c.what;
    EXPECT_EQ(r.letter->anchorLine, c.anchorLine) << c.what;
    // All 150 lines are compared, not just the filled ones, so that stray text after the end is
    // noticed too.
    for (int n = 1; n <= 150; ++n) EXPECT_EQ(r.letter->letter.line(n), c.letter.line(n)) << c.what << ", line " << n;
    // And the text of what was read is the same text.
    EXPECT_EQ(letterText(textField(r.letter->title, 50), r.letter->letter, r.letter->anchorLine), text) << c.what;
  }
}

TEST(LetterTextTest, TheFormIsPlainWhereTheLetterIs) {
  LetterBuffer l = letterOf({textLine("Dear Sir,", paragraphMark), blankLine(), topOfPageLine(),
                             textLine("Caf\x82 \x01", ' ')});
  // Without the anchor field (a recovery file), and with one the anchor mark already gives.
  const std::string plain = "LETTER\n\nDear Sir,\u21B5\n\n" + rule() + "\nCaf\u00e9 \u263A\n";
  EXPECT_EQ(letterText(textField("LETTER", 50), l), plain);
  EXPECT_EQ(letterText(textField("LETTER", 50), l, 4), plain);
  EXPECT_EQ(letterText(textField("LETTER", 50), l, 7),
            "LETTER\n\u27E6anchor line 7\u27E7\nDear Sir,\u21B5\n\n" + rule() + "\nCaf\u00e9 \u263A\n");
}

TEST(LetterTextTest, TextFromOtherProgramsReadsAsDocumented) {
  const std::string longParagraph =
      "  This paragraph was written in another editor as one long line, which the letter cannot "
      "hold, so it is refilled into lines of 72 columns as F5 refills a paragraph.";
  struct Case {
    const char* what;
    std::string text;
    std::vector<std::string> lines;  // the letter's lines, each 73 characters
  };
  // Tab stops are eight columns apart: after seven characters a tab adds one blank, after eight it
  // adds eight. Refilling breaks before the word that would pass column 72: the first line stops
  // at 70 because "the" would reach 74, while the second fills all 72. With 70 blanks of
  // indentation even "word" would end at column 74, so the indentation goes.
  const Case cases[] = {
      {"CR LF line ends", "T\r\n\r\nfirst\r\nsecond\u21B5\r\n",
       {textLine("first"), textLine("second", paragraphMark)}},
      {"a byte-order mark and no last line end", "\xEF\xBB\xBFT\n\nlast", {textLine("last")}},
      {"tabs to columns 9, 17, ...", "T\n\na\tb\n\tc\td\n1234567\t8\n12345678\t9\n",
       {textLine("a       b"), textLine("        c       d"), textLine("1234567 8"), textLine("12345678        9")}},
      {"a form feed alone is a page break", "T\n\nbefore\n\f\nafter\n",
       {textLine("before"), topOfPageLine(), textLine("after")}},
      {"a form feed inside a line breaks it", "T\n\nbefore\fafter\n\f\f\n",
       {textLine("before"), topOfPageLine(), textLine("after"), topOfPageLine(), topOfPageLine()}},
      {"a rule of 72 is a page break, of 71 it is text", "T\n\n" + rule() + "\n" + rule().substr(3) + "\n",
       {topOfPageLine(), std::string(71, static_cast<char>(196)) + "  "}},
      {"a long line is refilled and ends its paragraph", "T\n\n" + longParagraph + "\nnext\n",
       {textLine("  This paragraph was written in another editor as one long line, which"),
        textLine("the letter cannot hold, so it is refilled into lines of 72 columns as F5"),
        textLine("refills a paragraph.", paragraphMark), textLine("next")}},
      {"a word longer than a line is cut", "T\n\nshort " + std::string(80, 'w') + "\n",
       {textLine("short"), std::string(72, 'w') + ' ', textLine(std::string(8, 'w'), paragraphMark)}},
      {"an indentation that leaves no room is dropped", "T\n\n" + std::string(70, ' ') + "word " + std::string(10, 'z') + "\n",
       {textLine("word " + std::string(10, 'z'), paragraphMark)}},
      {"trailing blanks after the sign", "T\n\nend\u21B5   \n", {textLine("end", paragraphMark)}},
      {"a title line only", "TITLE ONLY\n", {}},
  };
  for (const Case& c : cases) {
    TextReading r = readLetterText(c.text);
    ASSERT_TRUE(r.letter) << c.what << ": " << r.refusal.message;
    // This counts the lines read, page breaks included; a text with only a title gives 0.
    EXPECT_EQ(r.letter->lines, static_cast<int>(c.lines.size())) << c.what;
    for (int n = 1; n <= 150; ++n) {
      const std::string expected = n <= static_cast<int>(c.lines.size()) ? c.lines[static_cast<size_t>(n - 1)] : blankLine();
      EXPECT_EQ(r.letter->letter.line(n), expected) << c.what << ", line " << n;
    }
  }
}

TEST(LetterTextTest, WhatCannotBeReadIsRefusedAtItsPlace) {
  std::string lines150 = "T\n\n";
  for (int i = 0; i < 150; ++i) lines150 += "x\n";
  struct Case {
    const char* what;
    std::string text;
    // Both count from 1, in lines of the file, not of the letter. A 0 means that the refusal names
    // no line or no column.
    int line, column;
    std::string message;  // a part of the message
  };
  const Case cases[] = {
      {"byte 0", std::string("T\n\nab\0c", 6), 0, 0, "binary"},
      {"not UTF-8", "T\n\nok\nab\xFF", 4, 3, "not UTF-8"},
      {"an overlong encoding", "T\n\n\xC0\xA0", 3, 1, "not UTF-8"},
      {"a character the code page lacks", "T\n\nna\u00efve \u20AC5", 3, 7, "\"\u20AC\" (U+20AC) is not in the PC character set"},
      {"a control character", "T\n\nbell\a", 3, 5, "control character U+0007"},
      {"a lone carriage return", "T\n\nold\rmac\n", 3, 4, "carriage return"},
      {"a second line with text", "TITLE\nDear Sir,\n", 2, 1, "second line must be empty"},
      {"an escape the form lacks", "T\n\nx \u27E6bold\u27E7", 3, 3, "escape"},
      {"an escape left open", "T\n\nx \u27E600", 3, 3, "without"},
      {"text after the paragraph sign", "T\n\nend\u21B5 more", 3, 6, "nothing may follow"},
      {"a tab in the title", "A\tB\n\n", 1, 2, "cannot be in a title"},
      {"151 lines", lines150 + "x\n", 153, 0, "150"},
      {"a long line past line 150", lines150.substr(0, lines150.size() - 2) + std::string(100, 'y') + "\n", 152, 0, "150"},
  };
  for (const Case& c : cases) {
    TextReading r = readLetterText(c.text);
    ASSERT_FALSE(r.letter) << c.what;
    EXPECT_EQ(r.refusal.line, c.line) << c.what;
    EXPECT_EQ(r.refusal.column, c.column) << c.what;
    // Only a part of the message is compared, so its other wording may change without breaking the
    // test.
    EXPECT_NE(r.refusal.message.find(c.message), std::string::npos) << c.what << ": " << r.refusal.message;
  }
  // 150 lines and any number of blank lines after them are a letter.
  EXPECT_TRUE(readLetterText(lines150 + "\n\n   \n").letter);
}

TEST(LetterTextTest, TitlesHoldWhatTheTitleEntryTakes) {
  int column = 0;
  // Fifty characters is the longest title accepted; the next check goes one over.
  EXPECT_EQ(titleProblem(std::string(50, '}'), column), "");
  EXPECT_NE(titleProblem(std::string(51, 'A'), column).find("51 characters"), std::string::npos);
  EXPECT_NE(titleProblem("SEE \x7FHOME", column).find("cannot be in a title"), std::string::npos);
  // The column counts from 1: "SEE " fills four, so the refused character is the fifth.
  EXPECT_EQ(column, 5);
  // The literal is split because B is a hex digit and would otherwise be read as part of the \xFF
  // escape.
  EXPECT_NE(titleProblem("NO\xFF" "BREAK", column), "");  // the no-break space
  EXPECT_NE(titleProblem("TAB\tX", column), "");
  EXPECT_EQ(titleProblem("CAF\x82 ~ \xAB\xCD\xFE", column), "");
  // Storing capitalizes the letters, leaves digits and signs alone and pads to 50 characters.
  EXPECT_EQ(storedTitle("memo: q3 {draft} ~"), textField("MEMO: Q3 {DRAFT} ~", 50));
  // Bytes 0x82 and 0x81 have capitals in the code page, 0x90 and 0x9A; 0xA0, a-acute, has none and
  // stays as it is.
  EXPECT_EQ(storedTitle("caf\x82 m\x81ller \xA0"), textField("CAF\x90 M\x9ALLER \xA0", 50));
  // Here the trailing blanks are cut, not padded, and the case of the letters is kept.
  EXPECT_EQ(titleFromUtf8("Caf\u00e9  "), std::string("Caf\x82"));
  // A character outside the code page gives no title at all, rather than one with a substitute in
  // it.
  EXPECT_EQ(titleFromUtf8("\u20AC"), std::nullopt);
}

}  // namespace
