#pragma once
// An address list: a table of values, one row per letter, read from a CSV file as spreadsheets
// write it. Pure conversions, no files.
//
// The bytes are first made UTF-8 text:
//   - a byte-order mark names the encoding (UTF-8, UTF-16LE, UTF-16BE) and is dropped;
//   - else the text is UTF-8 when it is valid UTF-8, and Windows-1252 when it is not;
//   - or the encoding is the one asked for (any name iconv knows).
// Then the records are read as RFC 4180 has them: fields parted by the delimiter, a field in
// double quotes may hold the delimiter, line ends and doubled quotes (each one quote); a
// record ends at CR LF, LF or a lone CR, or at the end of the text without one. A line
// break inside quotes stays in the value as a line end ("\n"). A quote inside a field that did
// not start with one is an ordinary character, and text straight after a closing quote joins
// the field, as spreadsheets read such files. A quote that is opened and never closed is
// refused: it would swallow the rest of the file into one value.
//
// The delimiter is the one a first line "sep=X" names (that line is no record; X a tab or an
// ASCII punctuation character, blank excluded), else the one
// asked for, else whichever of comma, semicolon and tab splits the header into the most
// fields (comma when they tie). The first record is the header: the columns' names. Records
// that are empty lines are skipped.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// An address list bigger than this is refused before it is read.
constexpr size_t addressListSizeLimit = 64 * 1024 * 1024;

struct AddressListOptions {
  char delimiter = 0;    // ',', ';' or '\t'; 0 to find it
  std::string encoding;  // an iconv name; empty to find it
};

struct AddressRow {
  std::vector<std::string> values;  // UTF-8
  int line = 0;                     // the line of the text the record starts on, from 1
};

struct AddressList {
  std::vector<std::string> header;  // the columns' names as written, UTF-8
  std::vector<AddressRow> rows;     // the records after the header, in order
  char delimiter = ',';
  std::string encoding;  // what the bytes were read as: "UTF-8", "UTF-8 with byte-order mark",
                         // "UTF-16LE", "UTF-16BE", "Windows-1252" or the name asked for
};

struct AddressListReading {
  std::optional<AddressList> list;  // set when the file was read
  std::string refusal;              // otherwise why not, naming the line where it helps
};

AddressListReading readAddressList(std::string_view bytes, const AddressListOptions& options = {});

// The steps of readAddressList, apart so that each can be checked alone.

// The bytes as UTF-8 text; false with the reason. `used` names the encoding read.
bool addressListText(std::string_view bytes, const std::string& encoding, std::string& text, std::string& used,
                     std::string& why);

// Whether the bytes are well-formed UTF-8 (no overlong forms, no surrogates, nothing past
// U+10FFFF).
bool validUtf8(std::string_view bytes);

// The records of UTF-8 text with the given delimiter, empty lines skipped; false with the
// reason when a quote is never closed.
bool csvRecords(std::string_view text, char delimiter, std::vector<AddressRow>& records, std::string& why);

// The delimiter of a text whose first line is not "sep=X": the one of ',' ';' '\t' that splits
// the first record into the most fields.
char detectDelimiter(std::string_view text);
