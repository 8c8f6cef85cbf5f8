// Random letters searched for random patterns with random options, and every match replaced
// in turn by random text, as "all the rest" does. Every match reads as the pattern (alike as
// the options say) and follows the one before it; after every replacement every line is 73
// characters, the marks are whole, no top-of-page line is lost or made, and the characters
// other than blanks are those of the letter before less the match's plus the replacement's; a
// replacement that does not fit changes nothing.
//
// Input: the letter (a byte for the number of lines, then a kind byte and, for text, up to
// 72 bytes per line up to a byte 0xFF), an options byte, the pattern and the replacement
// (each up to a byte 0xFF).
#include <array>
#include <string>

#include "editor/find.h"
#include "editor/replace.h"
#include "fuzz/fuzz_support.h"
#include "platform/text/codepage.h"

namespace {
// Few distinct letters, so that patterns match often; blanks, an anchor mark, accented pairs.
char textCharacter(uint8_t b) {
  if (b % 5 == 0) return ' ';
  if (b == 1) return anchorMark;
  if (b >= 0xF8) return "\x84\x8E\x87\x80\x82\x90,."[b - 0xF8];
  return static_cast<char>((b & 0x20 ? 'A' : 'a') + b % 4);
}

LetterBuffer makeLetter(FuzzBytes& in) { return fuzzLetter(in, textCharacter); }

// What a typed text can hold: the prompt takes no control characters.
std::string typedText(FuzzBytes& in) {
  std::string t;
  for (char c : in.part("\xFF").substr(0, 54)) {
    const char ch = textCharacter(static_cast<uint8_t>(c));
    t += ch == anchorMark ? 'a' : ch;
  }
  return t;
}

std::array<int, 256> nonBlanks(const LetterBuffer& letter) {
  std::array<int, 256> seen{};
  for (const std::string& l : letter.lines)
    if (!isTopOfPage(l))
      for (int c = 0; c < textColumns; ++c) ++seen[static_cast<uint8_t>(l[static_cast<size_t>(c)])];
  seen[' '] = 0;
  return seen;
}

void count(std::array<int, 256>& seen, std::string_view text, int sign) {
  for (char c : text)
    if (c != ' ') seen[static_cast<uint8_t>(c)] += sign;
}

int topOfPageCount(const LetterBuffer& letter) {
  int n = 0;
  for (const std::string& l : letter.lines) n += isTopOfPage(l);
  return n;
}

void checkShape(const LetterBuffer& letter, int topOfPageLines) {
  static const std::string rule = topOfPageLine();
  for (int n = 1; n <= letterLines; ++n) {
    const std::string& l = letter.line(n);
    FUZZ_CHECK(l.size() == static_cast<size_t>(lineLength), "a line is not 73 characters");
    const char mark = l[markColumn - 1];
    FUZZ_CHECK(mark == ' ' || mark == paragraphMark || mark == topOfPageMark, "a strange mark");
    FUZZ_CHECK(mark != topOfPageMark || l == rule, "a damaged top-of-page line");
  }
  FUZZ_CHECK(topOfPageCount(letter) == topOfPageLines, "a top-of-page line lost or made");
}

bool inLetter(const TextPlace& p) { return p.line >= 1 && p.line <= letterLines && p.column >= 1 && p.column <= 74; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  LetterBuffer letter = makeLetter(in);
  const uint8_t o = in.byte();
  const FindOptions options{(o & 1) != 0, (o & 2) != 0, (o & 4) != 0};
  const std::string pattern = typedText(in);
  const std::string with = typedText(in);
  const int pages = topOfPageCount(letter);

  // Every match reads as the pattern, in order, none overlapping.
  const SearchText text = searchText(letter);
  FUZZ_CHECK(text.text.size() == text.places.size(), "a byte of the running text without its place");
  const std::vector<FindMatch> matches = findAll(letter, pattern, options);
  TextPlace previous{0, 0};
  for (const FindMatch& m : matches) {
    FUZZ_CHECK(inLetter(m.first) && inLetter(m.last) && m.first <= m.last, "a match out of the letter");
    FUZZ_CHECK(previous < m.first, "matches out of order or overlapping");
    previous = m.last;
    size_t at = 0;
    while (at < text.places.size() && text.places[at] != m.first) ++at;
    FUZZ_CHECK(at + pattern.size() <= text.text.size(), "a match that is not in the running text");
    for (size_t k = 0; k < pattern.size(); ++k) {
      auto a = static_cast<uint8_t>(text.text[at + k]), b = static_cast<uint8_t>(pattern[k]);
      if (!options.matchCase) {
        a = cp437Capital(a);
        b = cp437Capital(b);
      }
      FUZZ_CHECK(a == b, "a match that reads otherwise than the pattern");
    }
    FUZZ_CHECK(text.places[at + pattern.size() - 1] == m.last, "a match's last character misplaced");
  }

  // Each match of the letter as it was, replaced in turn.
  TextPlace from{1, 1};
  int16_t anchorLine = 0;
  for (size_t visited = 0; visited < matches.size(); ++visited) {
    const std::vector<FindMatch> now = findAll(letter, pattern, options);
    const FoundMatch found = pickMatch(now, from, false, true);
    if (found.index < 0) break;
    const FindMatch m = now[static_cast<size_t>(found.index)];
    std::string matched;  // the match's characters
    const SearchText t = searchText(letter);
    size_t at = 0;
    while (at < t.places.size() && t.places[at] != m.first) ++at;
    matched = t.text.substr(at, pattern.size());
    std::array<int, 256> expected = nonBlanks(letter);
    count(expected, matched, -1);
    count(expected, with, +1);
    const LetterBuffer before = letter;
    const Replacement r = replaceMatch(letter, m, with, anchorLine);
    checkShape(letter, pages);
    if (!r.done) {
      FUZZ_CHECK(letter.lines == before.lines, "a replacement that did not fit changed the letter");
      break;
    }
    FUZZ_CHECK(nonBlanks(letter) == expected, "a replacement lost or made characters");
    FUZZ_CHECK(inLetter(r.after), "the place after a replacement is out of the letter");
    from = r.after;
  }
  return 0;
}
