#include "editor/layout.h"

#include "editor/text_ops.h"

namespace {
size_t at(int column) { return static_cast<size_t>(column - 1); }

std::string textOf(const std::string& line) { return line.substr(0, textColumns); }
char markOf(const std::string& line) { return line[at(markColumn)]; }

// The column of the first character that is not a blank at or after `from`, or 0.
int firstNonBlank(const std::string& line, int from = 1) {
  for (int c = from; c <= textColumns; ++c) {
    if (line[at(c)] != ' ') return c;
  }
  return 0;
}

int lastNonBlank(const std::string& line) {
  for (int c = textColumns; c >= 1; --c) {
    if (line[at(c)] != ' ') return c;
  }
  return 0;
}

// Words are runs of characters other than blanks.
int wordCount(const std::string& line) {
  int words = 0;
  bool inWord = false;
  for (int c = 1; c <= textColumns; ++c) {
    bool blank = line[at(c)] == ' ';
    if (!blank && !inWord) ++words;
    inWord = !blank;
  }
  return words;
}

// Line r goes to line w unchanged; the place it left becomes blank.
void moveLine(LetterBuffer& letter, int r, int w) {
  if (r == w) return;
  letter.line(w) = letter.line(r);
  letter.line(r) = blankLine();
}
}  // namespace

bool centerLine(LetterBuffer& letter, int n) {
  std::string& line = letter.line(n);
  const int first = firstNonBlank(line);
  if (first == 0) return false;
  std::string text = line.substr(at(first), static_cast<size_t>(textColumns - first + 1));
  text.resize(textColumns, ' ');
  const int end = lastNonBlank(text);
  if (textColumns - end < 2) return false;
  const int lead = (textColumns - end) / 2;  // an odd spare blank goes to the right side
  line = (std::string(static_cast<size_t>(lead), ' ') + text).substr(0, textColumns) + paragraphMark;
  if (n > 1 && !isTopOfPage(letter.line(n - 1))) letter.at(n - 1, markColumn) = paragraphMark;
  return true;
}

int nextTabStop(const TabStops& stops, int column) {
  int next = 0;
  for (int16_t stop : stops) {
    if (stop > column && (next == 0 || stop < next)) next = stop;
  }
  return next > textColumns ? 0 : next;
}

TabPush pushTextAlong(LetterBuffer& letter, int n, int column, int count, int16_t& anchorLine) {
  const std::string& line = letter.line(n);
  const std::string text = textOf(line);
  const std::string widened =
      text.substr(0, at(column)) + std::string(static_cast<size_t>(count), ' ') + text.substr(at(column));
  const std::string pushedOut = widened.substr(static_cast<size_t>(textColumns));
  const std::string kept = widened.substr(0, static_cast<size_t>(textColumns));
  if (pushedOut.find_first_not_of(' ') == std::string::npos) {
    letter.line(n) = kept + markOf(line);
    return TabPush::Pushed;
  }
  if (letterFull(letter) || n == letterLines) return TabPush::Refused;

  if (anchorLine > n) ++anchorLine;
  // The line's first anchor mark goes down with the text when it was pushed past column 72.
  const size_t anchorAt = text.find(anchorMark);
  if (anchorAt != std::string::npos && anchorAt >= at(column) &&
      anchorAt + static_cast<size_t>(count) >= static_cast<size_t>(textColumns)) {
    anchorLine = static_cast<int16_t>(n + 1);
  }
  const char mark = markOf(line);
  openLineBelow(letter, n);
  letter.line(n) = kept + mark;
  letter.line(n + 1).replace(0, pushedOut.size(), pushedOut);
  return TabPush::Split;
}

int reformatLetter(LetterBuffer& letter, int16_t& anchorLine) {
  int w = 1;  // the write line
  int p = 1;  // the write column; 1 while nothing is pending on the write line
  for (int r = 1; r <= letterLines; ++r) {
    const std::string line = letter.line(r);
    if (isBlankLine(line)) continue;  // a blank line separates nothing and disappears

    const bool copied = isTopOfPage(line) || (markOf(line) == paragraphMark && p == 1);
    if (copied) {
      // A page break closes the paragraph being filled; a one-line paragraph that follows the
      // end of another keeps its exact text, indentation and inner blanks.
      if (p > 1) {
        ++w;
        p = 1;
      }
      moveLine(letter, r, w);
      if (holdsAnchor(textOf(line))) anchorLine = static_cast<int16_t>(w);
      ++w;
      continue;
    }

    // Refill: the first line of a paragraph keeps its indentation.
    if (p == 1) {
      const int first = firstNonBlank(line);
      if (first != 0) p = first;
    }
    const bool endsParagraph = markOf(line) == paragraphMark;
    letter.line(r) = blankLine();
    int c = 1;
    while (c <= textColumns) {
      if (line[at(c)] == ' ') {
        ++c;
        continue;
      }
      int end = c;
      while (end <= textColumns && line[at(end)] != ' ') ++end;
      const int length = end - c;
      if (length > markColumn - p) {  // it would pass column 72: the whole word moves on
        ++w;
        p = 1;
      }
      const std::string word = line.substr(at(c), static_cast<size_t>(length));
      letter.line(w).replace(at(p), word.size(), word);
      if (holdsAnchor(word)) anchorLine = static_cast<int16_t>(w);
      p += length + 1;
      c = end;
    }
    if (endsParagraph) {
      letter.at(w, markColumn) = paragraphMark;
      ++w;
      p = 1;
    }
  }
  return w;
}

int justifyLineText(std::string& line) {
  if (wordCount(line) < 2) return 0;
  const int k = firstNonBlank(line);  // leading blanks (an indentation) are never widened
  int j = k;
  int steps = 0;
  while (line[at(textColumns)] == ' ' && steps < justifyStepLimit) {
    // Column 72 is a blank, so a blank stands at or after j.
    int s = j;
    while (line[at(s)] != ' ') ++s;
    line.insert(at(s), 1, ' ');
    line.erase(at(textColumns + 1), 1);  // the blank that stood at column 72 falls off
    ++steps;
    j = s + 3;
    if (j > textColumns) j = k;
  }
  return steps;
}

void justifyLetter(LetterBuffer& letter, int lastLine) {
  if (lastLine > letterLines) lastLine = letterLines;
  for (int i = 1; i <= lastLine; ++i) {
    std::string& line = letter.line(i);
    const char mark = markOf(line);
    if (mark == paragraphMark || mark == topOfPageMark) continue;
    if (i < letterLines && isTopOfPage(letter.line(i + 1))) continue;
    justifyLineText(line);
  }
}
