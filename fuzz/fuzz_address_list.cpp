// An address list for a merge, whatever its bytes: it is read or refused with a reason; every
// value read is UTF-8, each row's line lies inside the text, and the records written back as
// CSV (every field quoted) read again as the same records with the same delimiter. Merged with
// a form that uses its first columns, every letter made is a sound letter of at most 150 lines,
// and a batch is refused exactly when it gives a reason.
//
// Input: one byte choosing the delimiter asked for (none, comma, semicolon, tab), then the file.
#include <cctype>
#include <string>

#include "fuzz/fuzz_support.h"
#include "merge/address_list.h"
#include "merge/merge_batch.h"

namespace {

std::string quoted(const std::vector<std::string>& values, char delimiter) {
  std::string out;
  for (size_t i = 0; i < values.size(); ++i) {
    if (i) out += delimiter;
    out += '"';
    for (char c : values[i]) out += c == '"' ? std::string("\"\"") : std::string(1, c);
    out += '"';
  }
  return out + "\r\n";
}

// The list merged with a form of the list's first three columns (when it has them), DATE and
// a paragraph around them.
void merge(const std::string& bytes, const AddressListOptions& options, const AddressListReading& reading) {
  LetterBuffer form;
  auto put = [&](int n, const std::string& text, char mark) {
    std::string line = text.substr(0, textColumns);
    line.resize(textColumns, ' ');
    form.line(n) = line + mark;
  };
  put(1, "{{DATE}}", paragraphMark);
  if (reading.list) {
    for (size_t k = 0; k < reading.list->header.size() && k < 3; ++k) {
      std::string name;
      for (char c : reading.list->header[k])
        if (std::isalnum(static_cast<unsigned char>(c)) || c == ' ' || c == '_') name += c;
      if (name.find_first_not_of(' ') == std::string::npos) continue;
      put(static_cast<int>(k) + 2, "Dear {{" + name.substr(0, 20) + "|Sir}}, a long text to refill", k == 2 ? paragraphMark : ' ');
    }
  }
  MergeOptions merge;
  merge.list = options;
  merge.strict = bytes.size() % 2 == 1;
  MergeBatch batch;
  const bool sound = mergeBatch(form, bytes, "in.csv", merge, batch);
  FUZZ_CHECK(sound == batch.refusals.empty(), "a refused batch without a reason, or a reason for a sound one");
  for (const MergedLetter& l : batch.letters) {
    FUZZ_CHECK(l.filled.lines >= 0 && l.filled.lines <= letterLines, "a letter of more than 150 lines");
    for (const std::string& line : l.filled.letter.lines)
      FUZZ_CHECK(line.size() == static_cast<size_t>(lineLength), "a filled line is not 73 characters");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  AddressListOptions options;
  options.delimiter = "\0,;\t"[in.byte() % 4];
  const std::string bytes = in.rest();
  AddressListReading reading = readAddressList(bytes, options);
  merge(bytes, options, reading);
  if (!reading.list) {
    FUZZ_CHECK(!reading.refusal.empty(), "a refusal without a reason");
    return 0;
  }
  const AddressList& list = *reading.list;
  const unsigned char d = static_cast<unsigned char>(list.delimiter);
  FUZZ_CHECK(d == '\t' || (d > ' ' && d < 127 && d != '"' && !std::isalnum(d)), "a delimiter no file can name");
  std::string again = quoted(list.header, list.delimiter);
  int lastLine = 0;
  for (const AddressRow& row : list.rows) {
    FUZZ_CHECK(row.line > lastLine, "rows out of order");
    lastLine = row.line;
    for (const std::string& v : row.values) {
      FUZZ_CHECK(validUtf8(v), "a value that is not UTF-8");
      FUZZ_CHECK(v.find('\r') == std::string::npos, "a CR kept in a value");
    }
    again += quoted(row.values, list.delimiter);
  }
  for (const std::string& v : list.header) FUZZ_CHECK(validUtf8(v), "a column name that is not UTF-8");
  // The delimiter may be one no spreadsheet uses (sep=X): written back, it is named the same way.
  AddressListReading back = readAddressList(again, {list.delimiter, "UTF-8"});
  FUZZ_CHECK(back.list.has_value(), "the records written back are refused: " + back.refusal);
  FUZZ_CHECK(back.list->header == list.header, "the header written back reads differently");
  FUZZ_CHECK(back.list->rows.size() == list.rows.size(), "the rows written back are more or fewer");
  for (size_t i = 0; i < list.rows.size(); ++i)
    FUZZ_CHECK(back.list->rows[i].values == list.rows[i].values, "a row written back reads differently");
  return 0;
}
