/*
 * Breaks a letter into printer pages and builds the text sent to the printer. The page lookups and
 * the output builder walk the letter with the same startsNewPage test and the same line count, so
 * the pages they report are the pages that print. A change to how one of them counts lines must be
 * made in the other.
 */
#include "print/page_layout.h"

#include <algorithm>

#include "editor/letter_buffer.h"
#include "print/printed_pages.h"

// A page holding only its margin (3) gets 58 empty lines, a full one (60) gets 1; both end at 61.
int footPaddingLines(int linesOnPage) {
  return linesOnPage > lastLetterLine ? 0 : lastLetterLine + 1 - linesOnPage;
}

// Widening to long before negating keeps the lowest int from overflowing where long is wider than
// int.
std::string numberText(int n) {
  std::string digits = std::to_string(n < 0 ? -static_cast<long>(n) : n);
  return (n < 0 ? "-" : " ") + digits + " ";
}

std::string pageNumberText(int pageNumber) {
  return std::string(35, ' ') + "Page " + numberText(pageNumber);
}

void blankParagraphMark(std::string& line) {
  if (line.size() >= static_cast<size_t>(markColumn) && line[markColumn - 1] == paragraphMark)
    line[markColumn - 1] = ' ';
}

bool startsNewPage(const std::string& line, const PagePosition& page) {
  return isTopOfPage(line) || page.linesOnPage >= lastLetterLine;
}

std::vector<int> pagesOfLetterLines(const LetterBuffer& letter, int lineCount) {
  std::vector<int> pages;
  PagePosition page;
  for (int j = 1; j <= std::min(lineCount, letterLines); ++j) {
    const std::string& text = letter.line(j);
    if (startsNewPage(text, page)) page = PagePosition{topMarginLines, page.pageNumber + 1};
    pages.push_back(page.pageNumber);
    if (!isTopOfPage(text)) ++page.linesOnPage;
  }
  return pages;
}

int pageOfLetterLine(const LetterBuffer& letter, int line) {
  std::vector<int> pages = pagesOfLetterLines(letter, line);
  return pages.empty() ? 1 : pages.back();
}

bool pageFullAfter(const LetterBuffer& letter, int line) {
  if (line < 1 || line >= letterLines || isTopOfPage(letter.line(line)) || isTopOfPage(letter.line(line + 1)))
    return false;
  // Entry `line` is the following letter line, since the vector counts from 0; the guard above
  // keeps it in range.
  std::vector<int> pages = pagesOfLetterLines(letter, line + 1);
  return pages[static_cast<size_t>(line)] != pages[static_cast<size_t>(line - 1)];
}

std::string letterPrinterOutput(const LetterBuffer& letter, int lineCount, bool glyphsKept) {
  std::string out;
  PagePosition page;
  auto line = [&](std::string_view text) {
    out += text;
    out += "\r\n";
  };
  auto startPage = [&] {
    for (int i = 0; i < topMarginLines; ++i) line("");
  };
  auto endPage = [&] {
    for (int i = footPaddingLines(page.linesOnPage); i > 0; --i) line("");
    out += pageNumberText(page.pageNumber) + formFeed;
    page = PagePosition{topMarginLines, page.pageNumber + 1};
  };
  startPage();
  for (int j = 1; j <= std::min(lineCount, letterLines); ++j) {
    std::string text = letter.line(j);
    blankParagraphMark(text);
    // A top-of-page line that falls on a full page causes one break, not two.
    if (startsNewPage(text, page)) {
      endPage();
      startPage();
      if (isTopOfPage(text)) continue;
    }
    line(glyphsKept ? withGlyphsKept(text) : text);
    ++page.linesOnPage;
  }
  endPage();
  return out + formFeed;
}
