// Copying, cutting and pasting runs of the letter's text (see clipboard.h). The letter is
// handled here as a list of lines of any length while text is put together, and laid out
// again in lines of 72 columns at the end, so that every operation leaves 150 lines of 73.
#include "editor/clipboard.h"

#include <algorithm>

#include "platform/text/codepage.h"

namespace {
// A line while text is put together: its text (any length) and its mark.
struct LongLine {
  std::string text;
  char mark = ' ';
};

std::string textOf(const std::string& line) { return line.substr(0, textColumns); }

std::string withoutTrailingBlanks(std::string s) {
  const size_t last = s.find_last_not_of(' ');
  s.erase(last == std::string::npos ? 0 : last + 1);
  return s;
}

bool blankText(std::string_view s) { return s.find_first_not_of(' ') == std::string_view::npos; }

// One long line laid out in lines of 72 columns: where it is longer, the words after the last
// blank that still fits are carried on to a line of their own (a word longer than a line is
// cut at column 72), and only the last of the lines keeps the mark. `place`, when given, is an
// offset into the long line's text; it is turned into the column it falls on and the index in
// `out` of the line that holds it.
void layOut(const LongLine& l, std::vector<std::string>& out, int* place = nullptr, int* placeLine = nullptr) {
  std::string t = l.mark == topOfPageMark ? l.text : withoutTrailingBlanks(l.text);
  int offset = place ? *place : 0;
  while (static_cast<int>(t.size()) > textColumns) {
    size_t cut = t.rfind(' ', textColumns);
    size_t skip = 1;
    if (cut == std::string::npos || cut == 0) {
      cut = textColumns;
      skip = 0;
    }
    std::string first = t.substr(0, cut);
    // A place inside this part (or just after it, while there is room) stays on it.
    if (place && offset <= static_cast<int>(cut) && offset < textColumns) {
      *place = offset + 1;
      *placeLine = static_cast<int>(out.size());
      place = nullptr;
    }
    offset -= static_cast<int>(cut + skip);
    if (offset < 0) offset = 0;
    first.resize(textColumns, ' ');
    out.push_back(first + ' ');
    t.erase(0, cut + skip);
  }
  if (place) {
    *place = std::min(offset, textColumns - 1) + 1;
    *placeLine = static_cast<int>(out.size());
  }
  t.resize(textColumns, ' ');
  out.push_back(t + l.mark);
}

// The lines laid out as the letter, when they fit in 150 lines (blank lines past the text do
// not count).
bool fitLetter(std::vector<std::string>& lines, LetterBuffer& letter) {
  while (lines.size() > static_cast<size_t>(letterLines) && isBlankLine(lines.back())) lines.pop_back();
  if (lines.size() > static_cast<size_t>(letterLines)) return false;
  for (int n = 1; n <= letterLines; ++n)
    letter.line(n) = n <= static_cast<int>(lines.size()) ? lines[static_cast<size_t>(n - 1)] : blankLine();
  return true;
}

std::string withoutAnchors(std::string s) {
  std::erase(s, anchorMark);
  return s;
}
}  // namespace

TextSpan spanBetween(const LetterBuffer& letter, TextPlace a, TextPlace b) {
  TextSpan s{std::min(a, b), std::max(a, b)};
  if (s.from.line <= letterLines && isTopOfPage(letter.line(s.from.line))) s.from.column = 1;
  if (s.to.line <= letterLines && s.to.column > 1 && isTopOfPage(letter.line(s.to.line))) s.to = {s.to.line + 1, 1};
  return s;
}

ClippedText copySpan(const LetterBuffer& letter, const TextSpan& span) {
  ClippedText out;
  if (span.empty()) return out;
  const auto [from, to] = span;
  if (from.line == to.line) {
    out.rest = letter.line(from.line).substr(static_cast<size_t>(from.column - 1),
                                             static_cast<size_t>(to.column - from.column));
    return out;
  }
  for (int n = from.line; n < to.line && n <= letterLines; ++n) {
    const std::string& l = letter.line(n);
    const size_t start = n == from.line ? static_cast<size_t>(from.column - 1) : 0;
    std::string text = l.substr(start, textColumns - start);
    const char mark = l[markColumn - 1];
    out.lines.push_back({mark == topOfPageMark ? text : withoutTrailingBlanks(text), mark});
  }
  if (to.line <= letterLines) out.rest = letter.line(to.line).substr(0, static_cast<size_t>(to.column - 1));
  return out;
}

TextPlace cutSpan(LetterBuffer& letter, const TextSpan& span) {
  if (span.empty()) return span.from;
  const auto [from, to] = span;
  std::vector<std::string> lines;
  for (int n = 1; n < from.line; ++n) lines.push_back(letter.line(n));
  LongLine joined{letter.line(from.line).substr(0, static_cast<size_t>(from.column - 1)), ' '};
  if (to.line <= letterLines) {
    const std::string& last = letter.line(to.line);
    joined.text += last.substr(static_cast<size_t>(to.column - 1), static_cast<size_t>(textColumns - to.column + 1));
    joined.mark = last[markColumn - 1];
  }
  // A line that held nothing but what was cut is taken out whole; otherwise the halves join,
  // but for a top-of-page line after the span, which stays whole below the text before it.
  if (joined.mark == topOfPageMark && from.column > 1) {
    const std::string before = joined.text.substr(0, static_cast<size_t>(from.column - 1));
    if (!blankText(before)) layOut({before, ' '}, lines);
    layOut({joined.text.substr(static_cast<size_t>(from.column - 1)), topOfPageMark}, lines);
  } else if (!(from.column == 1 && to.line > letterLines)) {
    layOut(joined, lines);
  }
  for (int n = to.line + 1; n <= letterLines; ++n) lines.push_back(letter.line(n));
  fitLetter(lines, letter);  // a cut never makes the letter longer than it was
  return from;
}

std::optional<TextPlace> pasteText(LetterBuffer& letter, TextPlace at, const ClippedText& clipped) {
  const bool anchorFree = anchorLineOf(letter) == 0;
  ClippedText text = clipped;
  // Only the first anchor mark is put in, and only where the letter has none.
  bool anchorTaken = !anchorFree;
  auto keepAnchor = [&](std::string& s) {
    if (anchorTaken) {
      s = withoutAnchors(s);
    } else if (s.find(anchorMark) != std::string::npos) {
      const size_t first = s.find(anchorMark);
      s = s.substr(0, first + 1) + withoutAnchors(s.substr(first + 1));
      anchorTaken = true;
    }
  };
  for (ClippedLine& l : text.lines) keepAnchor(l.text);
  keepAnchor(text.rest);

  const std::string& target = letter.line(at.line);
  const bool onRule = isTopOfPage(target);
  if (onRule) at.column = 1;
  const std::string head = target.substr(0, static_cast<size_t>(at.column - 1));
  const std::string tail = target.substr(static_cast<size_t>(at.column - 1), static_cast<size_t>(textColumns - at.column + 1));
  const char mark = target[markColumn - 1];

  // The long lines that take the place of the target line; `endLine` and `endOffset` say where
  // the text put in ends among them.
  std::vector<LongLine> put;
  size_t endLine = 0;
  int endOffset = 0;
  auto addRule = [&](const std::string& before) {
    if (!blankText(before)) put.push_back({before, ' '});
    put.push_back({std::string(textColumns, ruleCharacter), topOfPageMark});
  };
  std::string before = head;
  for (const ClippedLine& l : text.lines) {
    if (l.mark == topOfPageMark) {
      addRule(before);
    } else {
      put.push_back({before + l.text, l.mark});
    }
    before.clear();
  }
  before += text.rest;
  if (onRule) {
    // Text put in at a rule stands on a line before it.
    if (!blankText(before)) put.push_back({before, ' '});
    endLine = put.size();
    endOffset = 0;
    put.push_back({textOf(target), topOfPageMark});
  } else {
    endLine = put.size();
    endOffset = static_cast<int>(before.size());
    put.push_back({before + tail, mark});
  }

  std::vector<std::string> lines;
  for (int n = 1; n < at.line; ++n) lines.push_back(letter.line(n));
  TextPlace end{0, 1};
  for (size_t i = 0; i < put.size(); ++i) {
    if (i == endLine) {
      int column = endOffset, lineIndex = 0;
      layOut(put[i], lines, &column, &lineIndex);
      end = {lineIndex + 1, column};
    } else {
      layOut(put[i], lines);
    }
  }
  for (int n = at.line + 1; n <= letterLines; ++n) lines.push_back(letter.line(n));
  LetterBuffer result = letter;
  if (!fitLetter(lines, result)) return std::nullopt;
  // Past the last line the place is the start of line 150.
  if (end.line > letterLines) end = {letterLines, 1};
  letter = result;
  return end;
}

ClippedText textFromTyped(std::string_view typed) {
  ClippedText out;
  std::string current;
  for (size_t i = 0; i < typed.size(); ++i) {
    const auto c = static_cast<unsigned char>(typed[i]);
    if (c == '\r' || c == '\n') {
      if (c == '\n' && i > 0 && typed[i - 1] == '\r') continue;
      out.lines.push_back({withoutTrailingBlanks(current), paragraphMark});
      current.clear();
    } else if (c == '\t') {
      current += ' ';
    } else if (cp437Typeable(c)) {
      current += static_cast<char>(c);
    }
  }
  out.rest = current;
  return out;
}

std::string clippedAsUtf8(const ClippedText& text) {
  std::string out;
  auto add = [&](std::string_view s) {
    for (const char c : s) appendUtf8(out, c == anchorMark ? U' ' : cp437Unicode[static_cast<unsigned char>(c)]);
  };
  for (const ClippedLine& l : text.lines) {
    if (l.mark != topOfPageMark) add(withoutTrailingBlanks(l.text));
    out += '\n';
  }
  add(withoutTrailingBlanks(text.rest));
  return out;
}

int anchorLineOf(const LetterBuffer& letter) {
  for (int n = 1; n <= letterLines; ++n)
    if (letter.line(n).substr(0, textColumns).find(anchorMark) != std::string::npos) return n;
  return 0;
}
