/*
 * Searches the letter by first flattening its lines into one string, with a parallel list telling
 * which line and column each byte came from. findAll builds that text afresh on each search with a
 * non-empty pattern, compares bytes in it and turns the hits back into places. pickMatch then
 * chooses one from that list relative to a starting place. Nothing is kept between calls, so
 * matches found before an edit may no longer fit the letter.
 */
#include "editor/find.h"

#include "platform/text/codepage.h"

namespace {
// Gives 0 for a line with no text, so the copying loop in searchText does not run for it.
int lastTextColumn(const std::string& line) {
  for (int c = textColumns; c >= 1; --c)
    if (line[static_cast<size_t>(c - 1)] != ' ') return c;
  return 0;
}

bool breaksText(const std::string& line) { return isBlankLine(line) || isTopOfPage(line); }

unsigned char folded(unsigned char b, bool matchCase) { return matchCase ? b : cp437Capital(b); }
}  // namespace

bool joinsNextLine(const LetterBuffer& letter, int n) {
  // Must come first: the last line has no line n + 1 to read.
  if (n >= letterLines) return false;
  const std::string& line = letter.line(n);
  return line[markColumn - 1] != paragraphMark && !breaksText(line) && !breaksText(letter.line(n + 1));
}

SearchText searchText(const LetterBuffer& letter, int firstLine, int lastLine) {
  SearchText s;
  bool continued = false;  // this line goes on from the line above: its leading blanks are skipped
  for (int n = firstLine; n <= lastLine; ++n) {
    const std::string& line = letter.line(n);
    const int last = isTopOfPage(line) ? 0 : lastTextColumn(line);
    int c = 1;
    if (continued)
      while (c <= last && line[static_cast<size_t>(c - 1)] == ' ') ++c;
    for (; c <= last; ++c) {
      s.text += line[static_cast<size_t>(c - 1)];
      s.places.push_back({n, c});
    }
    // The last line asked for ends in a line feed even when its paragraph goes on below.
    continued = n < lastLine && joinsNextLine(letter, n);
    s.text += continued ? ' ' : '\n';
    s.places.push_back({n, continued ? textColumns + 1 : textColumns + 2});
  }
  return s;
}

bool isWordCharacter(unsigned char b) {
  if ((b >= '0' && b <= '9') || (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z')) return true;
  return (b >= 128 && b <= 154) || (b >= 160 && b <= 165) || (b >= 224 && b <= 235);
}

std::vector<FindMatch> findAll(const LetterBuffer& letter, std::string_view pattern, const FindOptions& options) {
  std::vector<FindMatch> matches;
  if (pattern.empty()) return matches;
  const SearchText s = searchText(letter);
  const size_t m = pattern.size();
  std::string wanted;
  for (char c : pattern) wanted += static_cast<char>(folded(static_cast<unsigned char>(c), options.matchCase));
  // Written as a sum because s.text.size() - m would wrap round to a huge number for a pattern
  // longer than the text.
  for (size_t i = 0; i + m <= s.text.size();) {
    bool same = true;
    for (size_t k = 0; k < m && same; ++k)
      same = folded(static_cast<unsigned char>(s.text[i + k]), options.matchCase) ==
             static_cast<unsigned char>(wanted[k]);
    if (same && options.wholeWords) {
      // An edge fails only when the characters on both sides of it are word characters, so "-x" is
      // still found in "a-x".
      const bool before = i > 0 && isWordCharacter(static_cast<unsigned char>(s.text[i - 1])) &&
                          isWordCharacter(static_cast<unsigned char>(s.text[i]));
      const bool after = i + m < s.text.size() && isWordCharacter(static_cast<unsigned char>(s.text[i + m])) &&
                         isWordCharacter(static_cast<unsigned char>(s.text[i + m - 1]));
      same = !before && !after;
    }
    if (!same) {
      ++i;
      continue;
    }
    matches.push_back({s.places[i], s.places[i + m - 1]});
    // Skips the whole match: "aa" in "aaaa" is found at 0 and 2, not at 1.
    i += m;
  }
  return matches;
}

FoundMatch pickMatch(const std::vector<FindMatch>& matches, TextPlace from, bool backwards, bool atPlace) {
  if (matches.empty()) return {};
  const int count = static_cast<int>(matches.size());
  if (!backwards) {
    for (int i = 0; i < count; ++i) {
      const TextPlace& p = matches[static_cast<size_t>(i)].first;
      if (p > from || (atPlace && p == from)) return {i, false};
    }
    return {0, true};
  }
  for (int i = count - 1; i >= 0; --i)
    if (matches[static_cast<size_t>(i)].first < from) return {i, false};
  return {count - 1, true};
}
