// Reading an address list (merge/address_list.h): the encoding, the delimiter and the records.
#include "merge/address_list.h"

#include <errno.h>
#include <iconv.h>

#include <cctype>
#include <cstdint>

namespace {

// Turns the bytes of an address list into a header and rows in steps that readAddressList runs in
// order: addressListText settles the encoding and gives UTF-8, a "sep=" line, the option or
// detectDelimiter settles the delimiter, and csvRecords splits the text. The encoding has to come
// first, because delimiters and quotes are looked for byte by byte, which works in UTF-8, where an
// ASCII byte is never part of a longer character. A step that fails leaves its reason in the
// string handed to it, which becomes the refusal, and the reading stops there.
bool startsWith(std::string_view s, std::string_view prefix) { return s.substr(0, prefix.size()) == prefix; }

// Converts `bytes` from `from` to UTF-8 through iconv; false with the reason, naming the
// byte that could not be read.
bool convert(std::string_view bytes, const std::string& from, std::string& out, std::string& why) {
  iconv_t cd = iconv_open("UTF-8", from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) {
    why = "the encoding " + from + " is not known here";
    return false;
  }
  out.clear();
  std::string chunk(16384, '\0');
  char* in = const_cast<char*>(bytes.data());
  size_t inLeft = bytes.size();
  bool ok = true;
  // The output passes through one fixed chunk. When it is full, iconv stops with E2BIG, having
  // moved `in` and `inLeft` past what it converted, so the next turn goes on from there; any other
  // error ends the conversion.
  while (inLeft > 0) {
    char* o = chunk.data();
    size_t oLeft = chunk.size();
    size_t r = iconv(cd, &in, &inLeft, &o, &oLeft);
    out.append(chunk.data(), chunk.size() - oLeft);
    if (r == static_cast<size_t>(-1) && errno != E2BIG) {
      size_t at = bytes.size() - inLeft;
      // inLeft still counts the bytes not converted: with 10 bytes and 4 of them left, the message
      // names byte 7.
      why = (errno == EINVAL ? "the file ends inside a character of " + from
                             : "byte " + std::to_string(at + 1) + " of the file is no character of " + from);
      ok = false;
      break;
    }
  }
  if (ok) {
    // A call without input makes iconv write whatever a stateful encoding still holds back at the
    // end of the text.
    char* o = chunk.data();
    size_t oLeft = chunk.size();
    iconv(cd, nullptr, nullptr, &o, &oLeft);
    out.append(chunk.data(), chunk.size() - oLeft);
  }
  iconv_close(cd);
  return ok;
}

// The fields of the first record split by `d`, counted as csvRecords would count them.
int headerFields(std::string_view text, char d) {
  size_t start = text.find_first_not_of("\r\n");  // empty lines before the header are skipped
  if (start == std::string_view::npos) return 1;
  text.remove_prefix(start);
  int fields = 1;
  bool quoted = false;
  bool atFieldStart = true;
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    // Inside quotes the delimiter and line ends do not count, and a doubled quote does not close
    // the field: "a;b";c has two fields for ';', not three.
    if (quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') ++i;
        else quoted = false;
      }
      continue;
    }
    if (c == '"' && atFieldStart) {
      quoted = true;
      atFieldStart = false;
    } else if (c == d) {
      ++fields;
      atFieldStart = true;
    } else if (c == '\n' || c == '\r') {
      break;
    } else {
      atFieldStart = false;
    }
  }
  return fields;
}

// What "sep=X" may name: a tab, or a printable ASCII character that is neither a letter, a digit
// nor the quote.
bool namesDelimiter(char c) {
  return c == '\t' || (c > ' ' && c < 127 && c != '"' && !std::isalnum(static_cast<unsigned char>(c)));
}

}  // namespace

bool validUtf8(std::string_view b) {
  size_t i = 0;
  while (i < b.size()) {
    uint8_t c = static_cast<uint8_t>(b[i]);
    if (c < 0x80) {
      ++i;
      continue;
    }
    int more;
    uint32_t cp;
    // C0 and C1 could begin nothing but overlong forms, and F5 upward nothing but values past
    // U+10FFFF, so they are refused as lead bytes at once.
    if (c >= 0xC2 && c <= 0xDF) more = 1, cp = c & 0x1F;
    else if (c >= 0xE0 && c <= 0xEF) more = 2, cp = c & 0x0F;
    else if (c >= 0xF0 && c <= 0xF4) more = 3, cp = c & 0x07;
    else return false;
    for (int k = 1; k <= more; ++k) {
      if (i + k >= b.size()) return false;
      uint8_t t = static_cast<uint8_t>(b[i + k]);
      if ((t & 0xC0) != 0x80) return false;
      cp = cp << 6 | (t & 0x3F);
    }
    // Some bad sequences pass the lead byte test and show only in the value: E0 80 80 comes to 0,
    // an overlong form, and ED A0 80 comes to D800, a surrogate.
    if ((more == 2 && cp < 0x800) || (more == 3 && cp < 0x10000) || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF))
      return false;
    i += more + 1;
  }
  return true;
}

bool addressListText(std::string_view bytes, const std::string& encoding, std::string& text, std::string& used,
                     std::string& why) {
  if (!encoding.empty()) {
    used = encoding;
    if (!convert(bytes, encoding, text, why)) return false;
    if (startsWith(text, "\xEF\xBB\xBF")) text.erase(0, 3);  // a mark the conversion kept
    return true;
  }
  if (startsWith(bytes, "\xEF\xBB\xBF")) {
    used = "UTF-8 with byte-order mark";
    bytes.remove_prefix(3);
    if (!validUtf8(bytes)) {
      why = "the file starts with the byte-order mark of UTF-8 but is not UTF-8";
      return false;
    }
    text.assign(bytes);
    return true;
  }
  if (startsWith(bytes, "\xFF\xFE") || startsWith(bytes, "\xFE\xFF")) {
    used = bytes[0] == '\xFF' ? "UTF-16LE" : "UTF-16BE";
    bytes.remove_prefix(2);
    return convert(bytes, used, text, why);
  }
  // Tried before Windows-1252, which has a character for nearly every byte and would take UTF-8
  // text as well, turning each accented letter into two or more. Plain ASCII ends here too.
  if (validUtf8(bytes)) {
    used = "UTF-8";
    text.assign(bytes);
    return true;
  }
  used = "Windows-1252";
  if (convert(bytes, "WINDOWS-1252", text, why)) return true;
  why = "the file is neither UTF-8 nor Windows-1252 (" + why + "): name its encoding with --encoding";
  return false;
}

char detectDelimiter(std::string_view text) {
  char best = ',';
  int most = 0;
  for (char d : {',', ';', '\t'}) {
    int n = headerFields(text, d);
    // The strict comparison leaves a tie with the delimiter tried earlier. For the header
    // "Name;City,State;Zip" the counts are 2 for the comma, 3 for the semicolon and 1 for the tab,
    // so the semicolon wins.
    if (n > most) {
      most = n;
      best = d;
    }
  }
  return best;
}

bool csvRecords(std::string_view text, char d, std::vector<AddressRow>& records, std::string& why) {
  records.clear();
  AddressRow row;
  std::string field;
  int line = 1;
  int quoteLine = 0;
  enum { fieldStart, unquoted, quoted, afterQuote } state = fieldStart;
  // A line holding just "" sets this and gives a record with one empty value; a bare line end
  // leaves it false, and endRecord then adds nothing.
  bool recordHasText = false;  // anything but an empty line
  auto endField = [&] {
    row.values.push_back(std::move(field));
    field.clear();
  };
  auto endRecord = [&] {
    if (recordHasText || !row.values.empty()) {
      endField();
      records.push_back(std::move(row));
    }
    row = AddressRow{};
    field.clear();
    recordHasText = false;
    state = fieldStart;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (state == quoted) {
      if (c == '"') {
        if (i + 1 < text.size() && text[i + 1] == '"') {
          field += '"';
          ++i;
        } else {
          state = afterQuote;
        }
      } else if (c == '\r' || c == '\n') {
        if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
        field += '\n';
        ++line;
      } else {
        field += c;
      }
      continue;
    }
    if (row.line == 0) row.line = line;
    if (c == '\r' || c == '\n') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRecord();
      ++line;
      continue;
    }
    if (c == d) {
      endField();
      recordHasText = true;
      state = fieldStart;
      continue;
    }
    recordHasText = true;
    if (c == '"' && state == fieldStart) {
      state = quoted;
      quoteLine = line;
      continue;
    }
    // After a closing quote the state stays afterQuote, so later text joins the value and a later
    // quote is ordinary: "ab"c" gives abc".
    if (state == fieldStart) state = unquoted;
    field += c;
  }
  if (state == quoted) {
    why = "a quote opened on line " + std::to_string(quoteLine) + " is never closed";
    return false;
  }
  // Stores a last record that has no line end; when the text did end with one, nothing is pending
  // and no record is added.
  endRecord();
  return true;
}

AddressListReading readAddressList(std::string_view bytes, const AddressListOptions& options) {
  AddressListReading reading;
  if (bytes.size() > addressListSizeLimit) {
    reading.refusal = "the file is larger than " + std::to_string(addressListSizeLimit / (1024 * 1024)) +
                      " MB: no address list";
    return reading;
  }
  AddressList list;
  std::string text;
  if (!addressListText(bytes, options.encoding, text, list.encoding, reading.refusal)) return reading;
  // Looked for after the conversion, so that UTF-16 with its mark passes. UTF-16 without a mark is
  // caught here: its ASCII letters come with zero bytes, which are valid UTF-8.
  if (text.find('\0') != std::string::npos) {
    reading.refusal = "the file holds byte 0: no text (name its encoding with --encoding if it is one)";
    return reading;
  }
  std::string_view body = text;
  int skippedLines = 0;
  char delimiter = options.delimiter;
  // "sep=X" on a line of its own before the header names the delimiter.
  if (startsWith(body, "sep=") && body.size() >= 5 && namesDelimiter(body[4]) &&
      (body.size() == 5 || body[5] == '\n' || body[5] == '\r')) {
    delimiter = body[4];
    body.remove_prefix(5);
    if (startsWith(body, "\r\n")) body.remove_prefix(2);
    else if (!body.empty()) body.remove_prefix(1);
    skippedLines = 1;
  }
  if (delimiter == 0) delimiter = detectDelimiter(body);
  list.delimiter = delimiter;
  std::vector<AddressRow> records;
  if (!csvRecords(body, delimiter, records, reading.refusal)) return reading;
  if (records.empty()) {
    reading.refusal = "the file holds no header line: the first line names the columns";
    return reading;
  }
  // csvRecords counted from the line after "sep=", so that line is added back to make the numbers
  // match the file.
  for (AddressRow& r : records) r.line += skippedLines;
  list.header = std::move(records.front().values);
  // The first record has given its values to the header, so the rows start at the second. A list
  // with a header and no rows is accepted.
  list.rows.assign(std::make_move_iterator(records.begin() + 1), std::make_move_iterator(records.end()));
  reading.list = std::move(list);
  return reading;
}
