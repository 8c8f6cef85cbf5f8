// The page each letter line prints on, checked against the printer output itself: every
// printed line is found on the sheet the page function names, and the full-page break is
// named after the last line of a full page only.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "editor/letter_buffer.h"
#include "print/page_layout.h"
#include "print/printed_pages.h"

namespace {

struct PageCase {
  const char* name;
  std::vector<int> breaks;  // letter lines that are top-of-page lines
  int lines;                // lines of the letter
};

LetterBuffer letterOf(const PageCase& c) {
  LetterBuffer letter;
  for (int j = 1; j <= c.lines; ++j) {
    std::string text = "L" + std::to_string(j);
    text.resize(textColumns, ' ');
    letter.line(j) = text + ' ';
  }
  for (int j : c.breaks) letter.line(j) = topOfPageLine();
  return letter;
}

TEST(PageOfLine, EachLinePrintsOnThePageItIsGiven) {
  const PageCase cases[] = {
      {"one line", {}, 1},
      {"57 lines fill page 1", {}, 57},
      {"line 58 starts page 2", {}, 58},
      {"150 lines on three pages", {}, 150},
      {"a forced break", {10}, 30},
      {"a break on line 1 leaves page 1 empty", {1}, 5},
      {"breaks and full pages", {3, 70, 71}, 150},
      {"a break after a full page", {58}, 80},
  };
  for (const PageCase& c : cases) {
    SCOPED_TRACE(c.name);
    LetterBuffer letter = letterOf(c);
    std::vector<int> pages = pagesOfLetterLines(letter, c.lines);
    ASSERT_EQ(pages.size(), static_cast<size_t>(c.lines));
    std::vector<PrintedSheet> sheets = printedSheets(letterPrinterOutput(letter, c.lines));
    for (int j = 1; j <= c.lines; ++j) {
      const int page = pages[static_cast<size_t>(j - 1)];
      EXPECT_EQ(pageOfLetterLine(letter, j), page);
      ASSERT_LE(page, static_cast<int>(sheets.size()) + 1) << "line " << j;
      if (isTopOfPage(letter.line(j))) continue;
      ASSERT_LE(page, static_cast<int>(sheets.size())) << "line " << j;
      bool found = false;
      for (const std::string& printed : sheets[static_cast<size_t>(page - 1)].lines)
        found = found || printed.rfind("L" + std::to_string(j) + " ", 0) == 0;
      EXPECT_TRUE(found) << "line " << j << " on sheet " << page;
    }
    for (int j = 1; j < c.lines; ++j) {
      bool full = !isTopOfPage(letter.line(j)) && !isTopOfPage(letter.line(j + 1)) &&
                  pages[static_cast<size_t>(j)] != pages[static_cast<size_t>(j - 1)];
      EXPECT_EQ(pageFullAfter(letter, j), full) << "after line " << j;
    }
  }
  // A line below the letter's end counts as a blank line printed there.
  LetterBuffer empty;
  EXPECT_EQ(pageOfLetterLine(empty, 57), 1);
  EXPECT_EQ(pageOfLetterLine(empty, 58), 2);
  EXPECT_TRUE(pageFullAfter(empty, 57));
  EXPECT_FALSE(pageFullAfter(empty, 56));
  EXPECT_TRUE(pageFullAfter(empty, 114));
}

}  // namespace
