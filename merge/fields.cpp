#include "merge/fields.h"

#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <clocale>
#include <cstdlib>
#include <cstring>

#include "library/plain_text.h"
#include "platform/text/codepage.h"

namespace {

constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";
constexpr size_t text72 = static_cast<size_t>(textColumns);

size_t textLength(const std::string& line) { return std::min(line.size(), text72); }

// The line closes its paragraph: it carries the paragraph-end mark, is a page break, or is
// shorter than a letter's line (a line of plain text).
bool endsParagraph(const std::string& line) {
  if (line.size() < static_cast<size_t>(lineLength)) return true;
  return line[markColumn - 1] == paragraphMark || isTopOfPage(line);
}

bool blankText(const std::string& line) {
  for (size_t i = 0; i < textLength(line); ++i)
    if (line[i] != ' ') return false;
  return true;
}

// The text of line i runs on to line i + 1 within one paragraph (a wrapped line).
bool runsOn(const std::vector<std::string>& lines, size_t i) {
  return !endsParagraph(lines[i]) && i + 1 < lines.size() && !isTopOfPage(lines[i + 1]) &&
         !blankText(lines[i + 1]);
}

// The code page's letters besides a-z and A-Z: the accented Latin letters, the Greek ones and
// sharp s.
bool nameCharacter(unsigned char b) {
  if ((b >= 'a' && b <= 'z') || (b >= 'A' && b <= 'Z') || (b >= '0' && b <= '9')) return true;
  if (b == '_' || b == ' ') return true;
  return (b >= 128 && b <= 154) || (b >= 160 && b <= 165) || (b >= 224 && b <= 235) || b == 238;
}

// Where a field stands: from its "{{" to just past its "}}" (indexes from 0, on the lines given).
struct Occurrence {
  Field field;
  size_t firstLine = 0, firstColumn = 0;
  size_t lastLine = 0, endColumn = 0;  // endColumn: the index just past "}}" on lastLine
};

// Reads a field whose "{{" stands at (i, c); false when what follows is no field.
bool readField(const std::vector<std::string>& lines, size_t i, size_t c, Occurrence& out) {
  std::string name, fallback;
  bool inFallback = false;
  size_t line = i, col = c + 2;
  for (;;) {
    const std::string& l = lines[line];
    const size_t length = textLength(l);
    if (col >= length) {
      if (!runsOn(lines, line)) return false;
      std::string& into = inFallback ? fallback : name;
      while (!into.empty() && into.back() == ' ') into.pop_back();
      into += ' ';
      ++line;
      col = lines[line].find_first_not_of(' ');
      continue;
    }
    const char ch = l[col];
    const bool pairFollows = col + 1 < length && l[col + 1] == ch;
    if (ch == '}' && pairFollows) {
      out.firstLine = i;
      out.firstColumn = c;
      out.lastLine = line;
      out.endColumn = col + 2;
      break;
    }
    if (inFallback) {
      if (ch == '{' && pairFollows) return false;
      fallback += ch;
    } else if (ch == '|') {
      inFallback = true;
    } else if (nameCharacter(static_cast<unsigned char>(ch))) {
      name += ch;
    } else {
      return false;
    }
    ++col;
  }
  if (name.find_first_not_of(' ') == std::string::npos) return false;
  out.field.name = name;
  out.field.fallback = fallback;
  out.field.hasFallback = inFallback;
  out.field.line = static_cast<int>(i) + 1;
  out.field.column = static_cast<int>(c) + 1;
  return true;
}

std::vector<Occurrence> occurrences(const std::vector<std::string>& lines) {
  std::vector<Occurrence> found;
  size_t i = 0, c = 0;
  while (i < lines.size()) {
    const std::string& l = lines[i];
    const size_t length = textLength(l);
    if (c + 1 >= length) {
      ++i;
      c = 0;
      continue;
    }
    Occurrence o;
    if (l[c] == '{' && l[c + 1] == '{' && readField(lines, i, c, o)) {
      found.push_back(o);
      i = o.lastLine;
      c = o.endColumn;
    } else {
      ++c;
    }
  }
  return found;
}

std::vector<std::string> linesOf(const LetterBuffer& letter) {
  int last = letterLines;
  while (last > 0 && isBlankLine(letter.line(last))) --last;
  return std::vector<std::string>(letter.lines.begin(), letter.lines.begin() + last);
}

// A line of the filled letter before it goes back into the buffer: its text may pass column 72
// until its paragraph is refilled.
struct Piece {
  std::string text;
  char mark = ' ';
  bool topOfPage = false;
  int cause = -1;  // the field (index into the occurrences) whose value made this line extra
};

std::string trimmedRight(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

// A value as it goes into the letter: a blank for every byte the letter's text does not take
// (control characters, the no-break space), line ends kept and CR dropped.
std::string cleanValue(const std::string& value) {
  std::string out;
  for (char ch : value) {
    const auto b = static_cast<unsigned char>(ch);
    if (ch == '\r') continue;
    if (ch == '\n' || cp437Typeable(b)) out += ch;
    else out += ' ';
  }
  return out;
}

// The words of a paragraph's pieces refilled as F5 refills: the first line keeps its
// indentation, words go on while they fit within column 72, a word longer than a line is cut
// into lines of its own, and the last line takes the paragraph's mark.
std::vector<Piece> refill(const std::vector<Piece>& paragraph, int cause) {
  std::vector<std::string> words;
  size_t indent = std::string::npos;
  for (const Piece& p : paragraph) {
    const std::string& t = p.text;
    if (indent == std::string::npos && t.find_first_not_of(' ') != std::string::npos)
      indent = t.find_first_not_of(' ');
    for (size_t at = t.find_first_not_of(' '); at != std::string::npos;) {
      size_t end = t.find(' ', at);
      if (end == std::string::npos) end = t.size();
      for (size_t from = at; from < end; from += text72)
        words.push_back(t.substr(from, std::min(text72, end - from)));
      at = t.find_first_not_of(' ', end);
    }
  }
  const char mark = paragraph.back().mark;
  std::vector<Piece> out;
  if (words.empty()) {
    out.push_back(Piece{"", mark, false, paragraph.front().cause});
    return out;
  }
  if (indent + words.front().size() > text72) indent = 0;
  std::string current(indent, ' ');
  bool holdsWord = false;
  for (const std::string& w : words) {
    if (holdsWord && current.size() + 1 + w.size() > text72) {
      out.push_back(Piece{current, ' ', false, out.empty() ? paragraph.front().cause : cause});
      current.clear();
      holdsWord = false;
    }
    current += (holdsWord ? " " : "") + w;
    holdsWord = true;
  }
  out.push_back(Piece{current, mark, false, out.empty() ? paragraph.front().cause : cause});
  // Lines beyond those the paragraph had are the value's doing; the ones it had keep theirs.
  for (size_t k = 0; k < out.size() && k < paragraph.size(); ++k) out[k].cause = paragraph[k].cause;
  return out;
}

// UTF-8 text (a month's name) as code-page bytes: what the code page lacks as its plain
// equivalent, or "?" when it has none.
std::string codePageText(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    const auto b = static_cast<unsigned char>(utf8[i]);
    char32_t c = b;
    size_t n = 1;
    if (b >= 0xF0) n = 4, c = b & 0x07;
    else if (b >= 0xE0) n = 3, c = b & 0x0F;
    else if (b >= 0xC0) n = 2, c = b & 0x1F;
    if (i + n > utf8.size()) n = utf8.size() - i;
    for (size_t k = 1; k < n; ++k) c = (c << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    i += n;
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (c == 0xA0 || c == 0x202F) {
      out += ' ';
    } else if (int byte = cp437FromUnicode(c); byte >= 128 && byte != 255) {
      out += static_cast<char>(byte);
    } else if (const char* plain = plainEquivalent(c)) {
      out += plain;
    } else if (c >= 32) {
      out += '?';
    }
  }
  return out;
}

// The user's LC_TIME (from LC_ALL, LC_TIME or LANG) for the life of the object, the program's
// own before and after: dates are the only text the program writes in the user's locale.
// (Switching the category and back, rather than a locale object of its own, leaves nothing of
// the C library's locale loading behind with each date.)
struct UsersTimeLocale {
  std::string before;
  UsersTimeLocale() {
    const char* now = std::setlocale(LC_TIME, nullptr);
    before = now ? now : "C";
    if (!std::setlocale(LC_TIME, "")) std::setlocale(LC_TIME, "C");
  }
  ~UsersTimeLocale() { std::setlocale(LC_TIME, before.c_str()); }
  UsersTimeLocale(const UsersTimeLocale&) = delete;
  UsersTimeLocale& operator=(const UsersTimeLocale&) = delete;
};

// The locale's date text (in the character set of its LC_TIME) as UTF-8.
std::string asUtf8(const std::string& text) {
  const char* codeset = nl_langinfo(_NL_TIME_CODESET);
  if (!codeset || !*codeset || std::strcmp(codeset, "UTF-8") == 0) return text;
  iconv_t cd = iconv_open("UTF-8", codeset);
  if (cd == reinterpret_cast<iconv_t>(-1)) return text;
  std::string in = text, out(text.size() * 4 + 4, '\0');
  char* src = in.data();
  char* dst = out.data();
  size_t left = in.size(), room = out.size();
  const size_t r = iconv(cd, &src, &left, &dst, &room);
  iconv_close(cd);
  if (r == static_cast<size_t>(-1)) return text;
  out.resize(out.size() - room);
  return out;
}

// The long date form that goes with the locale's numeric one: the day, the month's name and the
// year in the numeric form's order; a day followed by a full stop keeps it ("3. Januar 2027").
std::string longDateFormat() {
  const char* numeric = nl_langinfo(D_FMT);
  const std::string f = numeric && *numeric ? numeric : "%m/%d/%y";
  const size_t day = f.find_first_of("de");
  const size_t month = f.find('m');
  const size_t year = f.find_first_of("yY");
  if (month != std::string::npos && year != std::string::npos && year < month)
    return day != std::string::npos && f.find('.') != std::string::npos ? "%Y. %B %-d." : "%Y %B %-d";
  if (month != std::string::npos && day != std::string::npos && month < day) return "%B %-d, %Y";
  if (day != std::string::npos && day + 1 < f.size() && f[day + 1] == '.') return "%-d. %B %Y";
  return "%-d %B %Y";
}

}  // namespace

std::vector<Field> findFields(const std::vector<std::string>& lines) {
  std::vector<Field> fields;
  for (const Occurrence& o : occurrences(lines)) fields.push_back(o.field);
  return fields;
}

std::vector<Field> findFields(const LetterBuffer& letter) { return findFields(linesOf(letter)); }

std::vector<std::string> fieldNames(const std::vector<std::string>& lines) {
  std::vector<std::string> names;
  for (const Field& f : findFields(lines)) {
    std::string n = normaliseFieldName(f.name);
    if (std::find(names.begin(), names.end(), n) == names.end()) names.push_back(n);
  }
  return names;
}

std::vector<std::string> fieldNames(const LetterBuffer& letter) { return fieldNames(linesOf(letter)); }

std::string normaliseFieldName(std::string_view name) {
  if (name.substr(0, byteOrderMark.size()) == byteOrderMark) name.remove_prefix(byteOrderMark.size());
  std::string out;
  bool blank = false;
  for (char ch : name) {
    if (ch == ' ' || ch == '\t') {
      blank = true;
      continue;
    }
    if (blank && !out.empty()) out += ' ';
    blank = false;
    out += static_cast<char>(cp437Capital(static_cast<uint8_t>(ch)));
  }
  return out;
}

bool isBuiltInField(std::string_view normalisedName) { return normalisedName == "DATE"; }

void addBuiltInFields(FieldValues& values) {
  if (!values.count("DATE")) values["DATE"] = todaysDate();
}

std::string todaysDate() { return todaysDate(std::time(nullptr)); }

std::string todaysDate(std::time_t now) {
  std::string date;
  {
    UsersTimeLocale users;
    std::string format;
    if (const char* own = std::getenv("LETTERS_DATE_FORMAT"); own && *own) format = own;
    else format = longDateFormat();
    std::tm tm{};
    localtime_r(&now, &tm);
    char buffer[256];
    size_t n = std::strftime(buffer, sizeof buffer, format.c_str(), &tm);
    // A format that gives nothing (or more than the buffer holds) gives the locale's long form.
    if (n == 0) n = std::strftime(buffer, sizeof buffer, longDateFormat().c_str(), &tm);
    date = codePageText(asUtf8(std::string(buffer, n)));
  }
  // A date is a few words on one line: what a format makes beyond a line is cut.
  for (char& ch : date)
    if (!cp437Typeable(static_cast<unsigned char>(ch))) ch = ' ';
  if (date.size() > text72) date.resize(text72);
  return date;
}

FilledLetter fillLetter(const LetterBuffer& letter, const FieldValues& values) {
  FilledLetter result;
  const std::vector<std::string> lines = linesOf(letter);
  const std::vector<Occurrence> found = occurrences(lines);

  // What each field gives, and whether the data lacks it.
  std::vector<std::string> given(found.size());
  for (size_t k = 0; k < found.size(); ++k) {
    const std::string name = normaliseFieldName(found[k].field.name);
    auto v = values.find(name);
    if (v == values.end()) {
      if (std::find(result.missing.begin(), result.missing.end(), name) == result.missing.end())
        result.missing.push_back(name);
    } else {
      given[k] = cleanValue(v->second);
    }
    if (trimmedRight(given[k]).empty() && found[k].field.hasFallback) given[k] = found[k].field.fallback;
  }

  // Each line with its fields replaced. A line some field starts or ends on is left out when it
  // holds nothing but fields and they all give nothing. A field that ran on over a line end
  // leaves its paragraph to be refilled.
  std::vector<Piece> pieces;
  std::vector<bool> refillParagraph;  // by piece: its paragraph must be refilled
  size_t next = 0;                    // the first occurrence not yet placed
  bool carried = false;               // line i starts inside a field that began above
  size_t carriedColumn = 0;
  for (size_t i = 0; i < lines.size(); ++i) {
    const std::string& l = lines[i];
    Piece piece;
    piece.topOfPage = isTopOfPage(l);
    piece.mark = l.size() >= static_cast<size_t>(lineLength) ? l[markColumn - 1] : paragraphMark;
    if (piece.topOfPage) {
      pieces.push_back(piece);
      refillParagraph.push_back(false);
      continue;
    }
    const std::string text = l.substr(0, textLength(l));
    bool anyField = carried, allEmpty = true, onlyFields = true, runsOver = carried;
    int cause = -1;
    size_t c = 0;
    if (carried) {
      c = carriedColumn;
      carried = false;
      if (trimmedRight(given[next - 1]).size() > 0) allEmpty = false;
    }
    std::string out;
    while (c < text.size()) {
      if (next < found.size() && found[next].firstLine == i && found[next].firstColumn == c) {
        const Occurrence& o = found[next];
        anyField = true;
        if (!trimmedRight(given[next]).empty()) allEmpty = false;
        out += given[next];
        if (given[next].find('\n') != std::string::npos) cause = static_cast<int>(next);
        if (given[next].size() > o.endColumn - o.firstColumn) cause = static_cast<int>(next);
        ++next;
        if (o.lastLine != i) {
          // The rest of this line and every whole line up to its end belong to the field.
          runsOver = true;
          carried = true;
          carriedColumn = o.endColumn;
          break;
        }
        c = o.endColumn;
        continue;
      }
      if (text[c] != ' ') onlyFields = false;
      out += text[c];
      ++c;
    }
    if (anyField && allEmpty && onlyFields) {
      // The line is left out; a paragraph end it carried passes to the line above it in the
      // same paragraph.
      if (piece.mark == paragraphMark && !pieces.empty() && !pieces.back().topOfPage &&
          pieces.back().mark != paragraphMark)
        pieces.back().mark = paragraphMark;
      if (carried) {
        // Lines wholly inside the field go with it.
        while (i + 1 < found[next - 1].lastLine) ++i;
      }
      continue;
    }
    // A value's line ends start lines of their own, each ending a paragraph.
    size_t from = 0;
    for (;;) {
      size_t nl = out.find('\n', from);
      Piece p;
      p.text = out.substr(from, nl == std::string::npos ? std::string::npos : nl - from);
      p.mark = nl == std::string::npos ? piece.mark : paragraphMark;
      p.cause = from == 0 ? -1 : cause;
      pieces.push_back(p);
      refillParagraph.push_back(runsOver || trimmedRight(p.text).size() > text72);
      if (nl == std::string::npos) break;
      from = nl + 1;
    }
    if (cause >= 0 && trimmedRight(pieces.back().text).size() > text72) pieces.back().cause = cause;
    if (carried) {
      while (i + 1 < found[next - 1].lastLine) ++i;
    }
  }

  // Paragraphs with a line past column 72 (or a field run over a line end) refilled.
  std::vector<Piece> filled;
  for (size_t k = 0; k < pieces.size();) {
    if (pieces[k].topOfPage) {
      filled.push_back(pieces[k++]);
      continue;
    }
    size_t end = k;
    while (end + 1 < pieces.size() && pieces[end].mark != paragraphMark && !pieces[end + 1].topOfPage) ++end;
    bool again = false;
    int cause = -1;
    for (size_t m = k; m <= end; ++m) {
      again = again || refillParagraph[m];
      if (pieces[m].cause >= 0) cause = pieces[m].cause;
    }
    std::vector<Piece> paragraph(pieces.begin() + static_cast<long>(k), pieces.begin() + static_cast<long>(end) + 1);
    if (again) paragraph = refill(paragraph, cause);
    filled.insert(filled.end(), paragraph.begin(), paragraph.end());
    k = end + 1;
  }

  // Into the buffer; past line 150 the letter is refused.
  size_t last = filled.size();
  while (last > 0 && !filled[last - 1].topOfPage && trimmedRight(filled[last - 1].text).empty() &&
         filled[last - 1].mark == ' ')
    --last;
  result.lines = static_cast<int>(last);
  int cause = -1;
  for (size_t k = 0; k < last; ++k) {
    if (filled[k].cause >= 0) cause = filled[k].cause;
    if (k >= static_cast<size_t>(letterLines)) {
      result.tooLong = true;
      result.lines = letterLines;
      if (cause < 0 && !found.empty()) cause = 0;
      if (cause >= 0) result.overflow = found[static_cast<size_t>(cause)].field;
      break;
    }
    std::string& line = result.letter.line(static_cast<int>(k) + 1);
    if (filled[k].topOfPage) {
      line = topOfPageLine();
      continue;
    }
    std::string t = filled[k].text.substr(0, text72);
    t.resize(text72, ' ');
    line = t + filled[k].mark;
  }
  return result;
}
