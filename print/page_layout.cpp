/*
 * Works out padding, number text and page breaks from its arguments alone; the caller keeps the
 * page position.
 */
#include "print/page_layout.h"

#include "editor/letter_buffer.h"

int footPaddingLines(int linesOnPage) {
  // With 60 lines used this gives 1, with 61 or more 0, never a negative count.
  return linesOnPage > lastLetterLine ? 0 : lastLetterLine + 1 - linesOnPage;
}

std::string numberText(int n) {
  // Widening before negating keeps the lowest int from overflowing where long is wider.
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
