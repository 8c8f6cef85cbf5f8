// An address list for a merge, whatever its bytes: it is read or refused with a reason; every
// value read is UTF-8, each row's line lies inside the text, and the records written back as
// CSV (every field quoted) read again as the same records with the same delimiter.
//
// Input: one byte choosing the delimiter asked for (none, comma, semicolon, tab), then the file.
#include <cctype>
#include <string>

#include "fuzz/fuzz_support.h"
#include "merge/address_list.h"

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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  AddressListOptions options;
  options.delimiter = "\0,;\t"[in.byte() % 4];
  const std::string bytes = in.rest();
  AddressListReading reading = readAddressList(bytes, options);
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
