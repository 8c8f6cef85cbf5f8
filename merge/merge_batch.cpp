// Merging a form with an address list (merge/merge_batch.h).
#include "merge/merge_batch.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>

#include "library/plain_text.h"
#include "platform/text/codepage.h"
#include "platform/text/printable_text.h"

namespace {

// The next code point of valid UTF-8 (the list's reader made it so).
char32_t nextCodePoint(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // The high bits of the first byte give the length of the sequence and which of its bits belong
  // to the character; each later byte adds six more. For C3 A9 the length is 2, C3 & 1F is 3, and
  // 3 << 6 | 29 gives E9.
  int length = b < 0x80 ? 1 : (b & 0xE0) == 0xC0 ? 2 : (b & 0xF0) == 0xE0 ? 3 : 4;
  char32_t c = length == 1 ? b : length == 2 ? (b & 0x1F) : length == 3 ? (b & 0x0F) : (b & 0x07);
  for (int k = 1; k < length && i + k < s.size(); ++k) c = c << 6 | (static_cast<unsigned char>(s[i + k]) & 0x3F);
  // Moves on by the full length even when the text ends early, so `i` can land past the end:
  // callers must loop on `i < size`, not on equality.
  i += static_cast<size_t>(length);
  return c;
}

// At least four hex digits, more when needed: E9 gives "U+00E9", 1F600 gives "U+1F600".
std::string codePoint(char32_t c) {
  char buffer[16];
  std::snprintf(buffer, sizeof buffer, "U+%04X", static_cast<unsigned>(c));
  return buffer;
}

// A character as a message shows it: itself and its code point, or the code point alone for
// a control character.
std::string shown(char32_t c) {
  if (c < 32 || c == 127 || (c >= 0x80 && c < 0xA0)) return codePoint(c);
  std::string s = "\"";
  appendUtf8(s, c);
  return s + "\" (" + codePoint(c) + ")";
}

std::string delimiterWords(char d) {
  if (d == ',') return "comma";
  if (d == ';') return "semicolon";
  if (d == '\t') return "tab";
  return std::string("\"") + d + "\"";
}

// Where the letter first uses a field: "{{NAME}} (line L, column C)".
std::string fieldPlace(const std::vector<Field>& fields, const std::string& normalised) {
  // Fields keep their names as written, so each is normalised before it is compared; the first
  // match is the earliest use in the letter.
  for (const Field& f : fields)
    if (normaliseFieldName(f.name) == normalised)
      return "{{" + printableText(f.name) + "}} (line " + std::to_string(f.line) + ", column " +
             std::to_string(f.column) + " of the letter)";
  return "{{" + printableText(normalised) + "}}";
}

}  // namespace

// Converts one value character by character and stops at the first it cannot take. `plain` is
// added to, never reset, so a caller can sum it over many values. `badColumn` (in characters from
// 1, not bytes) and `bad` are set only on false, and `out` then holds just the part before the bad
// character.
bool valueInCodePage(std::string_view utf8, bool strict, std::string& out, int& plain, int& badColumn,
                     char32_t& bad) {
  out.clear();
  int column = 0;
  for (size_t i = 0; i < utf8.size();) {
    char32_t c = nextCodePoint(utf8, i);
    ++column;
    if (c == '\n') {
      out += '\n';
    } else if (c == '\t') {
      out += ' ';
    } else if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else if (int b = c >= 0xA0 ? cp437FromUnicode(c) : -1; b >= 0 && cp437Typeable(b)) {
      // Characters below A0 get -1 without a lookup, so control characters can't come in as
      // code-page symbols.
      out += static_cast<char>(b);
    } else if (const char* p = (c < 32 || c == 127 || strict) ? nullptr : plainEquivalent(c); p != nullptr) {
      // The equivalent is a string and may be longer than one character, but it counts once in
      // `plain`.
      out += p;
      ++plain;
    } else {
      badColumn = column;
      bad = c;
      return false;
    }
  }
  return true;
}

// Reads "5" as 5 to 5, "2-10" as 2 to 10 and "5-" as 5 with `last` 0. "-5", "10-2" and "3-5-7"
// give false, and `first` may already have changed by then.
bool parseRowRange(std::string_view text, int& first, int& last) {
  auto number = [](std::string_view s, int& n) {
    // Digits only and seven at most: the largest, 9999999, fits an int, so std::stoi cannot throw.
    if (s.empty() || s.size() > 7 || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
    n = std::stoi(std::string(s));
    return n >= 1;
  };
  size_t dash = text.find('-');
  if (dash == std::string_view::npos) {
    if (!number(text, first)) return false;
    last = first;
    return true;
  }
  if (!number(text.substr(0, dash), first)) return false;
  std::string_view rest = text.substr(dash + 1);
  if (rest.empty()) {
    // 0 stands for the end of the list, whose length isn't known here; mergeBatch puts in the row
    // count.
    last = 0;
    return true;
  }
  return number(rest, last) && last >= first;
}

// Makes one filled letter for each row in the range. An unreadable list, one without rows or a
// first row past its end stops at once; other refusals are collected so that one run reports them
// all. `batch.letters` is therefore filled even when the result is false, and the caller must go
// by the result.
bool mergeBatch(const LetterBuffer& form, std::string_view listBytes, std::string_view listName,
                const MergeOptions& options, MergeBatch& batch) {
  batch = MergeBatch{};
  const std::string name = printableText(std::string(listName));
  AddressListReading reading = readAddressList(listBytes, options.list);
  if (!reading.list) {
    batch.refusals.push_back(name + ": " + reading.refusal);
    return false;
  }
  const AddressList& list = *reading.list;
  batch.columns = list.header;
  batch.rowsInList = static_cast<int>(list.rows.size());
  batch.delimiter = delimiterWords(list.delimiter);
  batch.encoding = list.encoding;

  // The columns by normalised name, in the code page (a name the code page cannot hold still
  // counts, as its plain form).
  std::vector<std::string> keys(list.header.size());
  for (size_t k = 0; k < list.header.size(); ++k) {
    std::string key;
    int plain = 0, column = 0;
    char32_t bad = 0;
    valueInCodePage(list.header[k], false, key, plain, column, bad);
    keys[k] = normaliseFieldName(key);
    const std::string shownName = "column " + std::to_string(k + 1) + " (\"" + printableText(list.header[k]) + "\")";
    if (keys[k].empty()) {
      batch.warnings.push_back(shownName + " has no name: no field takes its values");
      continue;
    }
    // The leftmost column of a name wins. Later ones get an empty key, which the row loop skips;
    // as an empty key matches no name, a third "City" is still reported against the first.
    for (size_t j = 0; j < k; ++j)
      if (keys[j] == keys[k]) {
        batch.warnings.push_back(shownName + " has the name of column " + std::to_string(j + 1) +
                                 ": the fields take column " + std::to_string(j + 1));
        keys[k].clear();
        break;
      }
  }

  const std::vector<Field> fields = findFields(form);
  batch.fields = fieldNames(form);
  for (const std::string& f : batch.fields)
    if (!isBuiltInField(f) && std::find(keys.begin(), keys.end(), f) == keys.end()) {
      batch.lacking.push_back(f);
      batch.refusals.push_back("the letter's field " + fieldPlace(fields, f) + " is no column of " + name);
    }

  int first = options.firstRow;
  // A range past the end is cut to the list: 3 to 500 of 120 rows runs 3 to 120.
  int last = options.lastRow == 0 ? batch.rowsInList : std::min(options.lastRow, batch.rowsInList);
  if (batch.rowsInList == 0) {
    batch.refusals.push_back(name + " holds no rows after its header: no letters to make");
    return false;
  }
  if (first > batch.rowsInList) {
    batch.refusals.push_back("there is no row " + std::to_string(first) + ": " + name + " holds " +
                             std::to_string(batch.rowsInList) + " rows");
    return false;
  }

  for (int r = first; r <= last; ++r) {
    // Rows count from 1 and the vector from 0, so `firstRow` must be at least 1.
    const AddressRow& row = list.rows[static_cast<size_t>(r - 1)];
    MergedLetter merged;
    merged.row = r;
    merged.fileLine = row.line;
    merged.utf8Values = row.values;
    const std::string where = "row " + std::to_string(r) + " (line " + std::to_string(row.line) + " of " + name + ")";
    // A surplus value usually means one was split at a delimiter, which shifts those after it into
    // the wrong fields, so this refuses; a short row only warns.
    if (row.values.size() > list.header.size())
      batch.refusals.push_back(where + " has " + std::to_string(row.values.size()) + " values, the header " +
                               std::to_string(list.header.size()) + " columns: a value holds an unquoted " +
                               batch.delimiter + "?");
    if (row.values.size() < list.header.size())
      batch.warnings.push_back(where + " has " + std::to_string(row.values.size()) + " values of " +
                               std::to_string(list.header.size()) + ": the fields of the missing ones are empty");
    // Each named column gets an entry, empty when the row is short, so its field counts as empty
    // and not as missing from `values`.
    for (size_t k = 0; k < list.header.size(); ++k) {
      if (keys[k].empty()) continue;
      std::string value;
      if (k < row.values.size()) {
        int column = 0, unusedPlain = 0;
        char32_t bad = 0;
        // Only the values the letter uses count: a column it leaves alone refuses nothing.
        const bool used = std::find(batch.fields.begin(), batch.fields.end(), keys[k]) != batch.fields.end();
        // Plain characters in columns the letter doesn't use go to a throwaway counter, which
        // keeps them out of the closing warning.
        if (!valueInCodePage(row.values[k], options.strict, value, used ? batch.plainCharacters : unusedPlain, column,
                             bad)) {
          if (used)
            batch.refusals.push_back(where + ", field " + fieldPlace(fields, keys[k]) + ": character " +
                                     std::to_string(column) + " of the value, " + shown(bad) +
                                     (bad < 32 || bad == 127 ? ", is a control character"
                                      : options.strict       ? ", is not in the PC character set (--strict)"
                                                             : ", is not in the PC character set and has no plain equivalent"));
          // Drops the part converted before the bad character, so no half value reaches the
          // letter.
          value.clear();
        }
      }
      merged.values[keys[k]] = value;
    }
    // Must follow the columns: it adds only names not yet held, so a DATE column keeps its own
    // value, even an empty one.
    addBuiltInFields(merged.values);
    merged.filled = fillLetter(form, merged.values);
    if (merged.filled.tooLong)
      batch.refusals.push_back(where + ": the letter holds more than " + std::to_string(letterLines) +
                               " lines once filled" +
                               (merged.filled.overflow.name.empty()
                                    ? std::string()
                                    : ", past it with the field " + fieldPlace(fields, normaliseFieldName(merged.filled.overflow.name))));
    batch.letters.push_back(std::move(merged));
  }
  if (batch.plainCharacters > 0)
    batch.warnings.push_back(std::to_string(batch.plainCharacters) +
                             " characters the PC character set lacks are taken as plain ones (--strict refuses them)");
  return batch.refusals.empty();
}

bool readAddressListFile(const std::string& path, std::string& bytes, std::string& why) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) {
    why = std::filesystem::exists(path, ec) ? "not a plain file" : "no such file";
    return false;
  }
  if (std::filesystem::file_size(path, ec) > addressListSizeLimit) {
    why = "larger than " + std::to_string(addressListSizeLimit / (1024 * 1024)) + " MB: no address list";
    return false;
  }
  // Binary mode hands the bytes over as stored, with no line-end translation.
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    why = std::strerror(errno);
    return false;
  }
  bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  if (in.bad()) {
    why = "it cannot be read";
    return false;
  }
  return true;
}

