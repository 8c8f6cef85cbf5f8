// The spelling check's text rules: the words asked about, the code page and UTF-8, the
// suggestions offered, and a replacement put into the letter.
#include "spell/spell_text.h"

#include <algorithm>

#include "editor/text_ops.h"
#include "library/plain_text.h"
#include "platform/text/codepage.h"

namespace {

// Finds the words of a letter, orders them for a walk, converts them between the code page and
// UTF-8, and puts replacements in. Lines and columns count from 1 while string offsets count from
// 0, and this function turns one into the other. A WordSpan holds a position and no text, so it is
// good only until its line changes. The walk functions build on wordsOfLine and askedAbout, and
// the suggestion functions on the two conversions. Apart from replaceWord, nothing here changes
// the letter.
size_t at(int column) { return static_cast<size_t>(column - 1); }

// Digits belong to the run so that "1st" stays one word, which askedAbout then turns down whole
// instead of asking about "st".
bool isWordByte(unsigned char b) { return isCodePageLetter(b) || (b >= '0' && b <= '9') || b == '\''; }

// Decodes UTF-8 into code points; false for bytes that are not UTF-8.
bool decodeUtf8(std::string_view s, std::u32string& out) {
  out.clear();
  for (size_t i = 0; i < s.size();) {
    unsigned char b = static_cast<unsigned char>(s[i]);
    // The number of continuation bytes, read from the lead byte; -1 for a stray continuation byte
    // or a lead no UTF-8 character has.
    int extra = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
    if (extra < 0) return false;
    // The mask keeps the lead byte's payload: 0x1F, 0x0F or 0x07 for one, two or three more bytes.
    // For C3 A9, 0xC3 gives 3, and (3 << 6) | 0x29 is 0xE9, e-acute.
    char32_t c = extra == 0 ? b : b & (0x3F >> extra);
    for (int k = 1; k <= extra; ++k) {
      if (i + static_cast<size_t>(k) >= s.size()) return false;
      unsigned char n = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
      if ((n & 0xC0) != 0x80) return false;
      c = (c << 6) | (n & 0x3F);
    }
    // Overlong forms, surrogates and code points past Unicode's are no UTF-8.
    constexpr char32_t least[] = {0, 0x80, 0x800, 0x10000};
    // The bytes C0 80, for one, decode to 0, below the 0x80 that a two-byte form must reach, and
    // are refused.
    if (c < least[extra] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return false;
    out.push_back(c);
    i += static_cast<size_t>(extra) + 1;
  }
  return true;
}

// The byte of one character in the code page, or -1.
int codePageByte(char32_t c) {
  if (c >= 32 && c <= 126) return static_cast<int>(c);
  return cp437FromUnicode(c);
}

std::string firstCapital(std::string s) {
  if (!s.empty()) s[0] = static_cast<char>(cp437Capital(static_cast<uint8_t>(s[0])));
  return s;
}

// A token of a line: its start (0-based) and length.
struct Token {
  size_t start, length;
};
std::vector<Token> blankSeparated(const std::string& text) {
  std::vector<Token> out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] == ' ') {
      ++i;
      continue;
    }
    size_t end = text.find(' ', i);
    if (end == std::string::npos) end = text.size();
    out.push_back({i, end - i});
    i = end;
  }
  return out;
}

}  // namespace

bool isCodePageLetter(unsigned char b) {
  // In code page 437 the accented letters lie at 128 to 154 and 160 to 165, with currency signs
  // and the florin between them; 225 is the sharp s.
  return (b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= 128 && b <= 154) || (b >= 160 && b <= 165) ||
         b == 225;
}

std::vector<WordSpan> wordsOfLine(const LetterBuffer& letter, int line) {
  std::vector<WordSpan> out;
  const std::string& l = letter.line(line);
  if (isTopOfPage(l)) return out;
  // Leaves out the mark column, which is no text.
  const std::string text = l.substr(0, textColumns);
  size_t i = 0;
  while (i < text.size()) {
    // A field is the letter's own placeholder, no word.
    if (text.compare(i, 2, "{{") == 0) {
      // Without a closing pair the braces are passed one at a time as ordinary signs, and the
      // words after them still count.
      size_t close = text.find("}}", i + 2);
      if (close != std::string::npos) {
        i = close + 2;
        continue;
      }
    }
    if (!isWordByte(static_cast<unsigned char>(text[i]))) {
      ++i;
      continue;
    }
    size_t end = i;
    while (end < text.size() && isWordByte(static_cast<unsigned char>(text[end]))) ++end;
    // Quotes around a word are cut off and those inside it kept: 'tis' at column 1 gives column 2
    // and length 3, while don't stays whole.
    size_t first = i, last = end;
    while (first < last && text[first] == '\'') ++first;
    while (last > first && text[last - 1] == '\'') --last;
    bool hasLetter = false;
    for (size_t k = first; k < last; ++k) hasLetter = hasLetter || isCodePageLetter(static_cast<unsigned char>(text[k]));
    if (hasLetter) out.push_back({line, static_cast<int>(first) + 1, static_cast<int>(last - first)});
    // Goes on from the end of the full run, not of the trimmed word.
    i = end;
  }
  return out;
}

bool askedAbout(std::string_view word) {
  if (word.size() < 2) return false;
  return std::none_of(word.begin(), word.end(), [](char c) { return c >= '0' && c <= '9'; });
}

std::string wordText(const LetterBuffer& letter, const WordSpan& w) {
  return letter.line(w.line).substr(at(w.column), static_cast<size_t>(w.length));
}

std::optional<WordSpan> nextAskedWord(const LetterBuffer& letter, TextPlace from, TextPlace until) {
  // The limits are clamped, so until may name the line after the last one, as startWalk does, to
  // take in the whole last line.
  for (int n = std::max(from.line, 1); n <= std::min(until.line, letterLines); ++n) {
    for (const WordSpan& w : wordsOfLine(letter, n)) {
      TextPlace p{w.line, w.column};
      // A from inside a word passes that word over; walkStart exists to move a starting place back
      // to the word's first letter.
      if (p < from) continue;
      // Words come in rising order, so the first one at or past until ends the search.
      if (!(p < until)) return std::nullopt;
      if (askedAbout(wordText(letter, w))) return w;
    }
  }
  return std::nullopt;
}

TextPlace walkStart(const LetterBuffer& letter, TextPlace p) {
  for (const WordSpan& w : wordsOfLine(letter, p.line))
    if (w.column <= p.column && p.column < w.column + w.length) return {p.line, w.column};
  return p;
}

WalkOrder startWalk(const LetterBuffer& letter, TextPlace at) {
  const TextPlace start = walkStart(letter, at);
  return {start, start, {letterLines + 1, 1}, false};
}

std::optional<WordSpan> nextWalkedWord(const LetterBuffer& letter, WalkOrder& walk) {
  for (;;) {
    if (std::optional<WordSpan> w = nextAskedWord(letter, walk.from, walk.until)) {
      // Moved past the word at once, so a caller that changes nothing simply goes on to the next
      // one.
      walk.from = {w->line, w->column + w->length};
      return w;
    }
    if (walk.wrapped) return std::nullopt;
    walk.wrapped = true;
    walk.from = {1, 1};
    // The second part stops before the starting place, whose word was already met in the first
    // part, so no word comes twice.
    walk.until = walk.start;
  }
}

std::string codePageToUtf8(std::string_view text) {
  std::string out;
  for (unsigned char b : text) appendUtf8(out, b < 128 ? static_cast<char32_t>(b) : cp437Unicode[b]);
  return out;
}

std::optional<std::string> utf8ToCodePage(std::string_view utf8) {
  std::u32string cs;
  if (!decodeUtf8(utf8, cs)) return std::nullopt;
  std::string out;
  for (char32_t c : cs) {
    int b = codePageByte(c);
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return out;
}

std::optional<std::string> inCodePageLetters(std::string_view utf8) {
  std::u32string cs;
  if (!decodeUtf8(utf8, cs)) return std::nullopt;
  std::string out;
  for (size_t i = 0; i < cs.size(); ++i) {
    const char32_t c = cs[i];
    int b = codePageByte(c);
    if (b >= 0) {
      out += static_cast<char>(b);
      continue;
    }
    // Written as --import writes it (oe for the ligature, ...).
    const char* plain = plainEquivalent(c);
    // One character without a plain form makes the whole word impossible to write.
    if (plain == nullptr) return std::nullopt;
    std::string as = plain;
    // A capital ligature before small letters is written as a capital and a small letter.
    const bool beforeSmall = i + 1 < cs.size() && !(cs[i + 1] >= 'A' && cs[i + 1] <= 'Z');
    // With "OE" as the plain form, a following u gives "Oe" and a following U leaves "OE".
    // Anything but A to Z counts as small, and at the word's end the capitals stay.
    if (as.size() == 2 && beforeSmall && as[1] >= 'A' && as[1] <= 'Z') as[1] = static_cast<char>(as[1] - 'A' + 'a');
    out += as;
  }
  return out;
}

bool rightInCodePageLetters(std::string_view word, const std::vector<std::string>& utf8Suggestions) {
  for (const std::string& s : utf8Suggestions) {
    if (utf8ToCodePage(s)) continue;  // the code page holds it: the word is simply misspelt
    std::optional<std::string> written = inCodePageLetters(s);
    // The second comparison lets "oeuvre" also account for "Oeuvre" at the start of a sentence.
    if (written && (*written == word || firstCapital(*written) == word)) return true;
  }
  return false;
}

std::vector<std::string> offeredSuggestions(std::string_view word, const std::vector<std::string>& utf8Suggestions,
                                            size_t most) {
  std::vector<std::string> out;
  for (const std::string& s : utf8Suggestions) {
    if (out.size() >= most) break;
    std::optional<std::string> cp = utf8ToCodePage(s);
    if (!cp || cp->empty() || *cp == word || cp->size() > static_cast<size_t>(longestReplacement)) continue;
    // A suggestion is held to the same characters and length as a replacement typed by hand.
    if (!std::all_of(cp->begin(), cp->end(), [](char c) { return cp437Typeable(static_cast<unsigned char>(c)); }))
      continue;
    if (std::find(out.begin(), out.end(), *cp) == out.end()) out.push_back(*cp);
  }
  return out;
}

Replaced replaceWord(LetterBuffer& letter, const WordSpan& w, std::string_view replacement, int16_t& anchorLine) {
  Replaced r;
  const std::string text = letter.line(w.line).substr(0, textColumns);
  const std::string changed = text.substr(0, at(w.column)) + std::string(replacement) +
                              text.substr(at(w.column) + static_cast<size_t>(w.length));
  const size_t endOfReplacement = at(w.column) + replacement.size();
  // Trailing blanks take up the growth: a line used up to column 70 holds a replacement two
  // characters longer, while three more force a refill. On an all-blank line npos + 1 wraps to 0.
  const size_t used = changed.find_last_not_of(' ') + 1;
  if (used <= static_cast<size_t>(textColumns)) {
    std::string l = changed.substr(0, std::min(changed.size(), static_cast<size_t>(textColumns)));
    l.resize(textColumns, ' ');
    letter.line(w.line) = l + letter.line(w.line)[at(markColumn)];
    r.done = true;
    // A word at column 5 replaced by six characters ends at offset 10, so the place after it is
    // column 11.
    r.after = {w.line, static_cast<int>(endOfReplacement) + 1};
    return r;
  }

  // The line no longer fits: its paragraph is refilled.
  int first = w.line, last = w.line;
  // A paragraph mark on the line above ends an earlier paragraph, so the search stops below it.
  while (first > 1) {
    const std::string& above = letter.line(first - 1);
    if (isBlankLine(above) || isTopOfPage(above) || above[at(markColumn)] == paragraphMark) break;
    --first;
  }
  while (last < letterLines && letter.line(last)[at(markColumn)] != paragraphMark) {
    const std::string& below = letter.line(last + 1);
    if (isBlankLine(below) || isTopOfPage(below)) break;
    ++last;
  }
  struct Placed {
    std::string word;
    bool endsReplacement;
    size_t endOffset;
  };
  std::vector<Placed> words;
  for (int n = first; n <= last; ++n) {
    const std::string t = n == w.line ? changed : letter.line(n).substr(0, textColumns);
    for (const Token& k : blankSeparated(t)) {
      // Picks the token in which the replacement ends, even with punctuation attached: for a token
      // at 10 of length 5 and an end at 14, the offset is 4, just before a closing comma.
      bool ends = n == w.line && k.start < endOfReplacement && endOfReplacement <= k.start + k.length;
      words.push_back({t.substr(k.start, k.length), ends, ends ? endOfReplacement - k.start : 0});
    }
  }
  const std::string firstText = first == w.line ? changed : letter.line(first).substr(0, textColumns);
  size_t p = firstText.find_first_not_of(' ');  // the first line keeps its indentation (0-based)
  // The refilled lines are built apart, so the returns before lines are opened or deleted leave
  // the letter untouched.
  std::vector<std::string> lines(1, std::string(textColumns, ' '));
  bool lineUsed = false;
  int anchorAt = 0;
  for (const Placed& word : words) {
    if (word.word.size() > static_cast<size_t>(textColumns)) return r;  // no line holds it
    if (p + word.word.size() > static_cast<size_t>(textColumns)) {
      // When the indentation alone keeps the first word from fitting, that word moves to column 1
      // of the same line instead of leaving an empty line above it.
      if (lineUsed) lines.emplace_back(textColumns, ' ');
      p = 0;
    }
    lines.back().replace(p, word.word.size(), word.word);
    lineUsed = true;
    const int lineNo = first + static_cast<int>(lines.size()) - 1;
    if (holdsAnchor(word.word)) anchorAt = lineNo;
    if (word.endsReplacement) r.after = {lineNo, static_cast<int>(p + word.endOffset) + 1};
    // One blank goes between words, so wider gaps in the paragraph close up.
    p += word.word.size() + 1;
  }
  const int had = last - first + 1, now = static_cast<int>(lines.size());
  const char lastMark = letter.line(last)[at(markColumn)] == paragraphMark ? paragraphMark : ' ';
  if (now > had) {
    const int extra = now - had;
    if (last + extra > letterLines) return r;
    // The number of lines is fixed, so the paragraph may grow only by as many lines as stand blank
    // at the letter's end.
    for (int n = letterLines - extra + 1; n <= letterLines; ++n)
      if (!isBlankLine(letter.line(n))) return r;
    for (int k = 0; k < extra; ++k) openLineBelow(letter, last);
  } else {
    for (int k = 0; k < had - now; ++k) deleteLine(letter, first + now);
  }
  for (int k = 0; k < now; ++k) letter.line(first + k) = lines[static_cast<size_t>(k)] + (k == now - 1 ? lastMark : ' ');
  // An anchor below the paragraph moves by the lines gained or lost; one inside it goes to the
  // line where its mark landed.
  if (anchorLine > last) anchorLine = static_cast<int16_t>(anchorLine + now - had);
  else if (anchorLine >= first && anchorAt != 0) anchorLine = static_cast<int16_t>(anchorAt);
  r.done = true;
  r.linesAdded = now - had;
  return r;
}
