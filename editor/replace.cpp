#include "editor/replace.h"

#include <algorithm>
#include <string>

#include "editor/text_ops.h"

FilledParagraph fillParagraph(std::string_view text) {
  FilledParagraph f;
  f.places.assign(text.size() + 1, TextPlace{0, 1});
  size_t indent = 0;
  while (indent < text.size() && text[indent] == ' ') ++indent;
  for (size_t k = 0; k < indent; ++k) f.places[k] = {0, static_cast<int>(k < textColumns ? k + 1 : textColumns)};
  const size_t limit = textColumns;
  std::string line(indent < limit ? indent : limit - 1, ' ');
  int n = 0;
  bool started = false;  // the line holds a word
  std::vector<size_t> waiting;  // blanks between words: they take the place of the next word
  auto newLine = [&] {
    f.lines.push_back(line);
    line.clear();
    ++n;
    started = false;
  };
  for (size_t i = indent; i < text.size();) {
    if (text[i] == ' ') {
      waiting.push_back(i++);
      continue;
    }
    size_t end = i;
    while (end < text.size() && text[end] != ' ') ++end;
    const size_t length = end - i;
    if (started) {
      if (line.size() + 1 + length <= limit) line += ' ';
      else newLine();
    }
    for (size_t k = i; k < end; ++k) {
      if (line.size() == limit) newLine();  // a word longer than a line is cut at column 72
      line += text[k];
      f.places[k] = {n, static_cast<int>(line.size())};
    }
    for (size_t b : waiting) f.places[b] = f.places[i];
    waiting.clear();
    started = true;
    i = end;
  }
  const TextPlace end{n, static_cast<int>(line.size()) + 1};
  for (size_t b : waiting) f.places[b] = end;
  f.places[text.size()] = end;
  f.lines.push_back(line);
  return f;
}

Replacement replaceMatch(LetterBuffer& letter, const FindMatch& match, std::string_view with, int16_t& anchorLine) {
  const int first = match.first.line, last = match.last.line;
  const int length = static_cast<int>(with.size());

  // Inside one line, when the line still holds its text: the rest of the line moves along.
  if (first == last && match.last.column <= textColumns) {
    std::string& line = letter.line(first);
    const size_t from = static_cast<size_t>(match.first.column - 1), to = static_cast<size_t>(match.last.column);
    std::string text = line.substr(0, from) + std::string(with) + line.substr(to, textColumns - to);
    const size_t used = text.find_last_not_of(' ') + 1;  // 0 when all blanks
    if (used <= static_cast<size_t>(textColumns)) {
      text.resize(textColumns, ' ');
      line = text + line[markColumn - 1];
      // Blanks at the end of the replacement may have gone past column 72 with the rest.
      return {true, {first, std::min(match.first.column + length, textColumns + 1)}};
    }
  }

  // Otherwise the paragraph the match lies in is refilled with the replacement in it.
  int top = first, bottom = last;
  while (top > 1 && joinsNextLine(letter, top - 1)) --top;
  while (joinsNextLine(letter, bottom)) ++bottom;
  SearchText s = searchText(letter, top, bottom);
  s.text.pop_back();  // the paragraph's end
  size_t at = s.text.size(), upTo = s.text.size();
  for (size_t k = 0; k < s.text.size(); ++k) {
    if (s.places[k] == match.first) at = k;
    if (s.places[k] == match.last) upTo = k;
  }
  if (at > upTo || upTo >= s.text.size()) return {true, match.first};  // not a match of this letter
  const std::string text = s.text.substr(0, at) + std::string(with) + s.text.substr(upTo + 1);
  const FilledParagraph filled = fillParagraph(text);

  const int oldLines = bottom - top + 1, newLines = static_cast<int>(filled.lines.size());
  const int moved = newLines - oldLines;
  for (int k = 0; k < moved; ++k)
    if (letterLines - k <= bottom || !isBlankLine(letter.line(letterLines - k))) return {false, match.first};

  const char mark = letter.at(bottom, markColumn);
  if (moved > 0) {
    for (int n = letterLines; n > bottom + moved; --n) letter.line(n) = letter.line(n - moved);
  } else if (moved < 0) {
    for (int n = bottom + 1; n <= letterLines; ++n) letter.line(n + moved) = letter.line(n);
    for (int n = letterLines + moved + 1; n <= letterLines; ++n) letter.line(n) = blankLine();
  }
  if (anchorLine > bottom) anchorLine = static_cast<int16_t>(anchorLine + moved);
  for (int k = 0; k < newLines; ++k) {
    std::string line = filled.lines[static_cast<size_t>(k)];
    if (holdsAnchor(line)) anchorLine = static_cast<int16_t>(top + k);
    line.resize(textColumns, ' ');
    letter.line(top + k) = line + (k == newLines - 1 ? mark : ' ');
  }
  const TextPlace after = filled.places[at + with.size()];
  return {true, {top + after.line, after.column}};
}
