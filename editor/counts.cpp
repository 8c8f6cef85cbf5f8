/*
 * Finds the letter's last line that is not blank, counts words and characters down to it, and
 * takes both page numbers from the print layout.
 */
#include "editor/counts.h"

#include <algorithm>

#include "print/page_layout.h"

LetterCounts countLetter(const LetterBuffer& letter, int cursorLine) {
  LetterCounts counts;
  for (int n = letterLines; n >= 1 && counts.lines == 0; --n)
    if (!isBlankLine(letter.line(n))) counts.lines = n;
  for (int n = 1; n <= counts.lines; ++n) {
    const std::string& line = letter.line(n);
    if (isTopOfPage(line)) continue;
    int last = 0;
    for (int c = 1; c <= textColumns; ++c)
      if (line[static_cast<size_t>(c - 1)] != ' ' && line[static_cast<size_t>(c - 1)] != anchorMark) last = c;
    bool inWord = false;
    for (int c = 1; c <= last; ++c) {
      const char ch = line[static_cast<size_t>(c - 1)];
      // Leaves inWord as it was, so "ab", an anchor mark, then "cd" is one word of 4 characters.
      if (ch == anchorMark) continue;
      ++counts.characters;
      const bool blank = ch == ' ';
      if (!blank && !inWord) ++counts.words;
      inWord = !blank;
    }
  }
  counts.pages = pageOfLetterLine(letter, std::max(counts.lines, 1));
  counts.cursorPage = pageOfLetterLine(letter, cursorLine);
  return counts;
}
