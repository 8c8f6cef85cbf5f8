#include "library/letter_text.h"

#include <array>
#include <cstdio>
#include <unordered_map>
#include <vector>

#include "editor/layout.h"
#include "library/library_files.h"
#include "library/plain_text.h"
#include "platform/text/codepage.h"

namespace {

constexpr int tabWidth = 8;
constexpr char32_t formFeed = 0x0C;
constexpr char32_t tab = 0x09;
constexpr char32_t noBreakSpace = 0x00A0;
constexpr std::u32string_view markEscape = U"mark ";
constexpr std::u32string_view anchorEscape = U"anchor line ";
constexpr std::u32string_view originEscape = U"kept from the ";
constexpr std::u32string_view originLibrary = U" library";
constexpr std::u32string_view originPackage = U" library of ";

// The byte of the PC character set whose glyph is c; -1 when none is. Bytes 32 to 126 are
// themselves, the others come from the glyph table (byte 0 has no glyph of its own).
int byteOfGlyph(char32_t c) {
  if (c >= 32 && c <= 126) return static_cast<int>(c);
  static const std::unordered_map<char32_t, int> others = [] {
    std::unordered_map<char32_t, int> m;
    for (int b = 1; b < 256; ++b)
      if (b < 32 || b > 126) m.emplace(cp437Unicode[static_cast<size_t>(b)], b);
    return m;
  }();
  auto it = others.find(c);
  return it == others.end() ? -1 : it->second;
}

std::string hexByte(uint8_t b) {
  char s[3];
  std::snprintf(s, sizeof s, "%02X", b);
  return s;
}

void appendEscape(std::string& out, std::string_view inside) {
  appendUtf8(out, escapeOpen);
  out += inside;
  appendUtf8(out, escapeClose);
}

// A byte only a damaged letter holds in its text: one a printer takes as a control (a line
// end, a form feed, ...). Byte 1 is the anchor mark.
bool isControlByte(uint8_t b) { return (b >= 2 && b < 32) || b == 127; }

// Bytes as the characters they show as; byte 0, which shows as a blank, as its escape; byte
// 255, the no-break space, as its own, since import takes that character from elsewhere as a
// blank; and the printer's controls as theirs, since import takes their glyphs as plain
// characters.
void appendShown(std::string& out, std::string_view bytes) {
  for (char ch : bytes) {
    auto b = static_cast<uint8_t>(ch);
    if (b == 0)
      appendEscape(out, "00");
    else if (b == 255)
      appendEscape(out, "FF");
    else if (isControlByte(b))
      appendEscape(out, hexByte(b));
    else
      appendUtf8(out, cp437Unicode[b]);
  }
}

std::string_view trimmedRight(std::string_view s, bool alsoZero) {
  size_t end = s.size();
  while (end > 0 && (s[end - 1] == ' ' || (alsoZero && s[end - 1] == '\0'))) --end;
  return s.substr(0, end);
}

std::string textLineOf(const std::string& line) {
  std::string out;
  if (line == topOfPageLine()) {
    for (int i = 0; i < textColumns; ++i) appendUtf8(out, pageRuleSign);
    return out;
  }
  std::string_view text = std::string_view(line).substr(0, textColumns);
  appendShown(out, trimmedRight(text, false));
  const char mark = line[markColumn - 1];
  if (mark == paragraphMark) {
    appendUtf8(out, paragraphEndSign);
  } else if (mark != ' ' || text == std::string(textColumns, ruleCharacter)) {
    // A mark only a foreign file has, or a text that would read back as a page break.
    appendEscape(out, "mark " + hexByte(static_cast<uint8_t>(mark)));
  }
  return out;
}

// One character of a file's line and the column it stands in there.
struct Placed {
  char32_t c;
  int column;
};

// A file's line decoded from UTF-8; false with the column of the first bad byte.
bool decodeLine(std::string_view bytes, std::vector<Placed>& out, int& badColumn) {
  out.clear();
  size_t i = 0;
  int column = 0;
  while (i < bytes.size()) {
    ++column;
    auto b0 = static_cast<uint8_t>(bytes[i]);
    int length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
    if (length == 0 || i + static_cast<size_t>(length) > bytes.size()) {
      badColumn = column;
      return false;
    }
    char32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1F) : length == 3 ? (b0 & 0x0F) : (b0 & 0x07);
    for (int k = 1; k < length; ++k) {
      auto b = static_cast<uint8_t>(bytes[i + static_cast<size_t>(k)]);
      if ((b & 0xC0) != 0x80) {
        badColumn = column;
        return false;
      }
      c = (c << 6) | (b & 0x3F);
    }
    static constexpr char32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) {
      badColumn = column;
      return false;
    }
    out.push_back({c, column});
    i += static_cast<size_t>(length);
  }
  return true;
}

std::string describe(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  if (c < 32 || (c >= 0x7F && c < 0xA0)) return std::string("the control character ") + code;
  std::string s = "\"";
  appendUtf8(s, c);
  return s + "\" (" + code + ")";
}

// A letter line being read: its bytes, the column each came from, and its mark.
struct Cells {
  std::string bytes;
  std::vector<int> columns;
  std::optional<char> mark;
};

std::u32string insideEscape(const std::vector<Placed>& chars, size_t open, size_t& close) {
  std::u32string inside;
  for (size_t k = open + 1; k < chars.size(); ++k) {
    if (chars[k].c == escapeClose) {
      close = k;
      return inside;
    }
    inside += chars[k].c;
  }
  close = std::string::npos;
  return inside;
}

int hexValue(std::u32string_view s) {
  if (s.size() != 2) return -1;
  int v = 0;
  for (char32_t c : s) {
    int d = c >= '0' && c <= '9' ? static_cast<int>(c - '0')
            : c >= 'A' && c <= 'F' ? static_cast<int>(c - 'A' + 10)
            : c >= 'a' && c <= 'f' ? static_cast<int>(c - 'a' + 10) : -1;
    if (d < 0) return -1;
    v = v * 16 + d;
  }
  return v;
}

bool isAllBlank(const std::vector<Placed>& chars, size_t from) {
  for (size_t k = from; k < chars.size(); ++k)
    if (chars[k].c != ' ') return false;
  return true;
}

// Converts one stretch of a file's line (between form feeds) into bytes: tabs expanded,
// escapes and the paragraph-end sign read, by the rules characters the PC character set lacks
// taken as their plain equivalents (counted in `reading`). False with the refusal filled in.
bool toCells(const std::vector<Placed>& chars, int fileLine, Cells& cells, const TextReadingRules& rules,
             TextReading& reading) {
  auto refuse = [&](int column, std::string message) {
    reading.refusal = {fileLine, column, std::move(message)};
    return false;
  };
  for (size_t k = 0; k < chars.size(); ++k) {
    const Placed& p = chars[k];
    if (cells.mark) {
      if (p.c == ' ') continue;  // blanks after a mark are trimmed like any trailing blanks
      return refuse(p.column, "nothing may follow the paragraph-end or mark sign");
    }
    if (p.c == tab) {
      do {
        cells.bytes += ' ';
        cells.columns.push_back(p.column);
      } while (cells.bytes.size() % tabWidth != 0);
      continue;
    }
    if (p.c == paragraphEndSign) {
      cells.mark = paragraphMark;
      continue;
    }
    if (p.c == escapeOpen) {
      size_t close = 0;
      std::u32string inside = insideEscape(chars, k, close);
      if (close == std::string::npos) return refuse(p.column, "an escape \u27E6 without its \u27E7");
      if (const int v = hexValue(inside); v == 0 || v == 255 || (v >= 0 && isControlByte(static_cast<uint8_t>(v)))) {
        cells.bytes += static_cast<char>(v);
        cells.columns.push_back(p.column);
      } else if (inside.starts_with(markEscape) && hexValue(inside.substr(markEscape.size())) >= 0 &&
                 isAllBlank(chars, close + 1)) {
        cells.mark = static_cast<char>(hexValue(inside.substr(markEscape.size())));
      } else {
        return refuse(p.column, "an escape the letter text form does not have");
      }
      k = close;
      continue;
    }
    if (p.c == escapeClose) return refuse(p.column, "\u27E7 without its \u27E6");
    int b = byteOfGlyph(p.c);
    const bool control = b >= 0 && isControlByte(static_cast<uint8_t>(b));
    if (rules.printableOnly && control && !rules.plainEquivalents)
      return refuse(p.column, describe(p.c) + " stands for a printer's control character (byte " + std::to_string(b) +
                                  " of the PC character set)");
    // The no-break space has a byte (255), yet the letter's refilling and justifying split and
    // widen only at blanks: from elsewhere it comes in as a blank. The glyph of a printer's
    // control comes in as the plain characters it looks like.
    if (rules.plainEquivalents && (b < 0 || p.c == noBreakSpace || (rules.printableOnly && control))) {
      if (const char* plain = control && rules.printableOnly ? plainOfControlGlyph(b) : plainEquivalent(p.c)) {
        for (const char* q = plain; *q != '\0'; ++q) {
          cells.bytes += *q;
          cells.columns.push_back(p.column);
        }
        if (reading.firstReplacements.size() < replacementsKept)
          reading.firstReplacements.push_back({fileLine, p.column, p.c, plain});
        ++reading.replaced;
        continue;
      }
    }
    if (b < 0)
      return refuse(p.column, describe(p.c) + " is not in the PC character set (code page 437)" +
                                  (rules.plainEquivalents ? " and has no plain equivalent" : ""));
    cells.bytes += static_cast<char>(b);
    cells.columns.push_back(p.column);
  }
  size_t end = cells.bytes.size();
  while (end > 0 && cells.bytes[end - 1] == ' ') --end;
  cells.bytes.resize(end);
  cells.columns.resize(end);
  return true;
}

// The words of a line too long for the letter, refilled into lines of 72 columns by the
// editor's own reformatting: one paragraph whose first line keeps its indentation, ending with
// `mark`. Nothing when it needs more lines than a letter has.
std::optional<std::vector<std::string>> refilled(const std::string& bytes, char mark) {
  std::vector<std::string> words;
  size_t indent = bytes.find_first_not_of(' ');
  for (size_t i = indent; i < bytes.size();) {
    size_t end = bytes.find(' ', i);
    if (end == std::string::npos) end = bytes.size();
    // A word longer than a line is cut into lines of its own.
    for (size_t at = i; at < end; at += textColumns)
      words.push_back(bytes.substr(at, std::min<size_t>(textColumns, end - at)));
    i = bytes.find_first_not_of(' ', end);
    if (i == std::string::npos) break;
  }
  if (indent + words.front().size() > static_cast<size_t>(textColumns)) indent = 0;

  // The words go onto the lines of a scratch letter, as they stood on lines the editor refills.
  LetterBuffer scratch;
  int n = 1;
  std::string current(indent, ' ');
  bool holdsWord = false;
  auto put = [&]() {
    if (n > letterLines) return false;
    current.resize(textColumns, ' ');
    scratch.line(n++) = current + ' ';
    return true;
  };
  for (const std::string& w : words) {
    if (holdsWord && current.size() + 1 + w.size() > static_cast<size_t>(textColumns)) {
      if (!put()) return std::nullopt;
      current.clear();
      holdsWord = false;
    }
    current += (holdsWord ? " " : "") + w;
    holdsWord = true;
  }
  if (!put()) return std::nullopt;
  scratch.at(n - 1, markColumn) = paragraphMark;

  int16_t anchor = 0;
  reformatLetter(scratch, anchor);
  std::vector<std::string> out;
  int last = letterLines;
  while (last > 0 && isBlankLine(scratch.line(last))) --last;
  for (int i = 1; i <= last; ++i) out.push_back(scratch.line(i));
  out.back()[markColumn - 1] = mark;
  return out;
}

std::vector<Placed> trimmed(std::vector<Placed> chars) {
  while (!chars.empty() && chars.back().c == ' ') chars.pop_back();
  return chars;
}

bool isPageRule(const std::vector<Placed>& chars) {
  if (chars.size() != static_cast<size_t>(textColumns)) return false;
  for (const Placed& p : chars)
    if (p.c != pageRuleSign) return false;
  return true;
}

// Reads the origin field of a kept letter: "kept from the standard library", then " of " and
// the package directory when it was written; false when `inside` is no such field.
bool readOriginField(std::u32string_view inside, LetterFromText& letter) {
  if (!inside.starts_with(originEscape)) return false;
  inside.remove_prefix(originEscape.size());
  int kind = 0;
  for (auto [name, k] : {std::pair{U"standard", 1}, std::pair{U"personal", 2}}) {
    std::u32string_view n = name;
    if (inside.starts_with(n)) {
      kind = k;
      inside.remove_prefix(n.size());
    }
  }
  if (kind == 0) return false;
  std::string package;
  if (inside.starts_with(originPackage)) {
    inside.remove_prefix(originPackage.size());
    if (inside.empty() || inside.front() != '/') return false;
    // Only what the writer writes (originPackageWritable), so that the field reads back as
    // it was written.
    for (char32_t c : inside) {
      if (c < 32 || c == 127 || c == escapeClose) return false;
      appendUtf8(package, c);
    }
  } else if (inside != originLibrary) {
    return false;
  }
  letter.keptFrom = kind;
  letter.keptFromPackage = package;
  return true;
}

// Reads the second line: empty, the anchor field or the origin field; false when it is none.
bool readSecondLine(const std::vector<Placed>& chars, std::optional<int16_t>& anchor, LetterFromText& letter) {
  std::vector<Placed> line = trimmed(chars);
  if (line.empty()) return true;
  if (line.front().c != escapeOpen || line.back().c != escapeClose) return false;
  std::u32string inside;
  for (size_t k = 1; k + 1 < line.size(); ++k) inside += line[k].c;
  if (readOriginField(inside, letter)) return true;
  if (!inside.starts_with(anchorEscape)) return false;
  std::u32string_view digits = std::u32string_view(inside).substr(anchorEscape.size());
  bool negative = !digits.empty() && digits.front() == '-';
  if (negative) digits.remove_prefix(1);
  if (digits.empty() || digits.size() > 5) return false;
  long v = 0;
  for (char32_t c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<long>(c - '0');
  }
  if (negative) v = -v;
  if (v < INT16_MIN || v > INT16_MAX) return false;
  anchor = static_cast<int16_t>(v);
  return true;
}

// The letter's lines up to the last one that is not blank, one text line each.
void appendLines(std::string& out, const LetterBuffer& letter) {
  int last = letterLines;
  while (last > 0 && isBlankLine(letter.line(last))) --last;
  std::vector<std::string> lines;
  bool marked = false;
  // What the reading counts as a mark: the paragraph-end sign or a mark escape (not the escape
  // of a byte inside the text).
  std::string markSign, markEscapeStart;
  appendUtf8(markSign, paragraphEndSign);
  appendUtf8(markEscapeStart, escapeOpen);
  for (char32_t c : markEscape) appendUtf8(markEscapeStart, c);
  for (int n = 1; n <= last; ++n) {
    lines.push_back(textLineOf(letter.line(n)));
    if (lines.back().find(markSign) != std::string::npos || lines.back().find(markEscapeStart) != std::string::npos)
      marked = true;
  }
  // A text without a single mark is read as a plain text, whose paragraph ends are found
  // anew: a letter without one in which they would be found elsewhere says so on its first
  // line that is no page break.
  if (!marked) {
    LetterBuffer asPlain = letter;
    markPlainParagraphs(asPlain, last);
    marked = asPlain.lines == letter.lines;
  }
  for (int n = 1; n <= last && !marked; ++n) {
    if (letter.line(n) == topOfPageLine()) continue;
    appendEscape(lines[static_cast<size_t>(n - 1)], "mark 20");
    marked = true;
  }
  for (const std::string& line : lines) out += line + '\n';
}

// A package directory the origin field can name so that it reads back the same: an absolute
// path of UTF-8 text without control characters or the field's closing bracket.
bool originPackageWritable(std::string_view package) {
  if (!package.starts_with('/')) return false;
  std::vector<Placed> chars;
  int bad = 0;
  if (!decodeLine(package, chars, bad)) return false;
  for (const Placed& p : chars)
    if (p.c < 32 || p.c == 127 || p.c == escapeClose) return false;
  return true;
}

// The letter's lines as they are read, and where the file stood when they passed 150.
struct LinesRead {
  LetterBuffer letter;
  int count = 0;  // lines so far, blank ones included
  int last = 0;   // the last line that is not blank
  bool add(const std::string& line) {
    ++count;
    if (isBlankLine(line)) return true;
    if (count > letterLines) return false;
    letter.line(count) = line;
    last = count;
    return true;
  }
};

}  // namespace

int16_t firstAnchorLine(const LetterBuffer& letter) {
  for (int n = 1; n <= letterLines; ++n)
    if (letter.line(n).substr(0, textColumns).find(anchorMark) != std::string::npos)
      return static_cast<int16_t>(n);
  return 0;
}

std::string letterText(std::string_view title, const LetterBuffer& letter,
                       std::optional<int16_t> anchorLine) {
  std::string out;
  appendShown(out, trimmedRight(title, true));
  out += '\n';
  if (anchorLine && *anchorLine != firstAnchorLine(letter))
    appendEscape(out, "anchor line " + std::to_string(*anchorLine));
  out += '\n';
  appendLines(out, letter);
  return out;
}

std::string keptLetterText(std::string_view title, const LetterBuffer& letter, int kind,
                           std::string_view package) {
  std::string out;
  appendShown(out, trimmedRight(title, true));
  out += '\n';
  std::string field = std::string("kept from the ") + (kind == 1 ? "standard" : "personal") + " library";
  if (originPackageWritable(package)) field += " of " + std::string(package);
  appendEscape(out, field);
  out += '\n';
  appendLines(out, letter);
  return out;
}

TextReading readLetterText(std::string_view text, TextReadingRules rules) {
  TextReading result;
  auto refuse = [&](int line, int column, std::string message) {
    result.refusal = {line, column, std::move(message)};
    return result;
  };
  if (text.find('\0') != std::string_view::npos)
    return refuse(0, 0, "it holds byte 0: a binary file, not text");
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);

  const std::string tooLong = "the letter passes 150 lines here, and a letter holds at most 150";
  LetterFromText letter;
  LinesRead lines;
  std::optional<int16_t> anchor;
  std::vector<Placed> chars;
  bool marksSeen = false;  // a paragraph-end sign or a mark escape in the text
  int fileLine = 0;
  size_t start = 0;
  while (start < text.size() || fileLine < 2) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view raw = start < text.size() ? text.substr(start, end - start) : std::string_view();
    start = end + 1;
    ++fileLine;
    int bad = 0;
    if (!decodeLine(raw, chars, bad)) return refuse(fileLine, bad, "not UTF-8 text");
    if (!chars.empty() && chars.back().c == '\r') chars.pop_back();
    for (const Placed& p : chars)
      if (p.c == '\r') return refuse(fileLine, p.column, "a carriage return inside a line");

    if (fileLine == 1) {
      Cells title;
      for (const Placed& p : chars)
        if (p.c == tab || p.c == formFeed || p.c == paragraphEndSign)
          return refuse(1, p.column, describe(p.c) + " cannot be in a title");
      if (!toCells(chars, 1, title, rules, result)) return result;
      if (title.mark) return refuse(1, 0, "a title cannot carry a mark");
      // Byte 0 shows as a blank: trailing ones are trimmed like blanks, as the writer does.
      letter.title = std::string(trimmedRight(title.bytes, true));
      continue;
    }
    if (fileLine == 2) {
      if (!readSecondLine(chars, anchor, letter))
        return refuse(2, 1, "the second line must be empty: the text starts on line 3, after the "
                            "title and an empty line");
      continue;
    }

    // Form feeds break the line into stretches with a page break between each two.
    std::vector<std::vector<Placed>> stretches(1);
    for (const Placed& p : chars) {
      if (p.c == formFeed)
        stretches.emplace_back();
      else
        stretches.back().push_back(p);
    }
    const bool breaks = stretches.size() > 1;
    for (size_t s = 0; s < stretches.size(); ++s) {
      if (s > 0 && !lines.add(topOfPageLine())) return refuse(fileLine, 0, tooLong);
      std::vector<Placed> stretch = trimmed(stretches[s]);
      if (breaks && stretch.empty()) continue;  // nothing on this side of the form feed
      if (isPageRule(stretch)) {
        if (!lines.add(topOfPageLine())) return refuse(fileLine, 0, tooLong);
        continue;
      }
      Cells cells;
      if (!toCells(stretch, fileLine, cells, rules, result)) return result;
      if (cells.mark) marksSeen = true;
      const char mark = cells.mark.value_or(' ');
      if (cells.bytes.size() <= static_cast<size_t>(textColumns)) {
        std::string line = cells.bytes;
        line.resize(textColumns, ' ');
        if (!lines.add(line + mark)) return refuse(fileLine, 0, tooLong);
        continue;
      }
      auto refills = refilled(cells.bytes, cells.mark.value_or(paragraphMark));
      if (!refills) return refuse(fileLine, 0, tooLong);
      for (const std::string& line : *refills)
        if (!lines.add(line)) return refuse(fileLine, 0, tooLong);
    }
  }
  letter.letter = lines.letter;
  letter.lines = lines.last;
  if (rules.plainParagraphs && !marksSeen) markPlainParagraphs(letter.letter, letter.lines);
  letter.anchorLine = anchor ? *anchor : firstAnchorLine(letter.letter);
  result.letter = std::move(letter);
  return result;
}

std::string titleProblem(std::string_view title, int& column) {
  column = 0;
  for (size_t i = 0; i < title.size(); ++i) {
    auto b = static_cast<uint8_t>(title[i]);
    if (!cp437Typeable(b)) {
      column = static_cast<int>(i) + 1;
      std::string shown;
      appendShown(shown, title.substr(i, 1));
      return "\"" + shown + "\" cannot be in a title, which holds only the printable characters of the "
             "code page (no control character, nor the no-break space)";
    }
  }
  if (title.size() > static_cast<size_t>(titleLength))
    return "the title has " + std::to_string(title.size()) + " characters; a title has at most " +
           std::to_string(titleLength);
  return {};
}

std::string storedTitle(std::string_view title) {
  std::string out(title);
  for (char& c : out) c = static_cast<char>(cp437Capital(static_cast<uint8_t>(c)));
  out.resize(titleLength, ' ');
  return out;
}

std::optional<std::string> titleFromUtf8(std::string_view utf8) {
  std::vector<Placed> chars;
  int bad = 0;
  if (!decodeLine(utf8, chars, bad)) return std::nullopt;
  std::string out;
  for (const Placed& p : chars) {
    int b = byteOfGlyph(p.c);
    if (b < 0) return std::nullopt;
    out += static_cast<char>(b);
  }
  return std::string(trimmedRight(out, false));
}
