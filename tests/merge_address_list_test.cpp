// The address list reader: RFC 4180 records, the delimiter and the encoding found, the files
// a spreadsheet writes (tests/merge-fixtures, saved by LibreOffice Calc), and the records
// compared with Python's csv module on those files and on generated ones.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "merge/address_list.h"

namespace fs = std::filesystem;

namespace {

fs::path sourceRoot() {
  const char* source = std::getenv("LETTERS_SOURCE");
  return source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path();
}

// Binary mode keeps CR LF, byte-order marks and the zero bytes of UTF-16 as they are on disk. A
// file that cannot be opened gives an empty string and no error here; the caller sees it as a
// refused list, since empty input has no header line.
std::string fileBytes(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

using Records = std::vector<std::vector<std::string>>;

// The header goes in as record 0, so one comparison covers the header and the rows together. Line
// numbers are dropped here; EachRowKnowsItsLine checks those.
Records recordsOf(const AddressList& list) {
  Records r{list.header};
  for (const AddressRow& row : list.rows) r.push_back(row.values);
  return r;
}

// EXPECT is used because ASSERT cannot return from a function with a result. A refusal therefore
// fails the test with its reason and gives no records, without reaching into an empty optional.
Records read(std::string_view bytes, const AddressListOptions& options = {}) {
  AddressListReading reading = readAddressList(bytes, options);
  EXPECT_TRUE(reading.list.has_value()) << reading.refusal;
  return reading.list ? recordsOf(*reading.list) : Records{};
}

struct RecordCase {
  const char* name;
  std::string text;
  Records records;
};

}  // namespace

TEST(AddressListRecords, ReadAsRfc4180) {
  // Rows are neither padded nor cut to the header's width. A quote opens quoting only as the first
  // character of a field: in O"Neil,5" both quotes are kept and the comma splits, and the blank
  // before "2" makes its quotes plain characters too.
  const std::vector<RecordCase> cases = {
      {"plain", "a,b\n1,2\n", {{"a", "b"}, {"1", "2"}}},
      {"no end on the last line", "a,b\n1,2", {{"a", "b"}, {"1", "2"}}},
      {"CR LF", "a,b\r\n1,2\r\n", {{"a", "b"}, {"1", "2"}}},
      {"lone CR", "a,b\r1,2\r", {{"a", "b"}, {"1", "2"}}},
      {"quoted delimiter and doubled quote", "a,b\n\"x, y\",\"say \"\"hi\"\"\"\n", {{"a", "b"}, {"x, y", "say \"hi\""}}},
      {"line breaks in quotes become LF", "a,b\n\"1\r\n2\",\"3\n4\"\n", {{"a", "b"}, {"1\n2", "3\n4"}}},
      {"empty fields and an empty quoted one", "a,b,c\n,\"\",\n", {{"a", "b", "c"}, {"", "", ""}}},
      {"empty lines are no records", "\n\na,b\n\n1,2\n\n", {{"a", "b"}, {"1", "2"}}},
      {"a quote inside a field is a character", "a,b\nO\"Neil,5\"\n", {{"a", "b"}, {"O\"Neil", "5\""}}},
      {"text after a closing quote joins", "a,b\n\"x\"y,2\n", {{"a", "b"}, {"xy", "2"}}},
      {"blanks stay", "a,b\n 1 , \"2\"\n", {{"a", "b"}, {" 1 ", " \"2\""}}},
      {"short and long rows", "a,b\n1\n1,2,3\n", {{"a", "b"}, {"1"}, {"1", "2", "3"}}},
  };
  for (const RecordCase& c : cases) EXPECT_EQ(read(c.text), c.records) << c.name;
}

TEST(AddressListRecords, EachRowKnowsItsLine) {
  // A row carries the line it starts on, counted in the file as it stands. The sep line is 1 and
  // the header 2; the first row starts on 3 and its quoted break takes it through 4; the empty
  // line is 5, so the last row is on 6.
  AddressListReading r = readAddressList("sep=,\r\na,b\r\n\"1\n2\",x\r\n\r\n3,4");
  ASSERT_TRUE(r.list);
  ASSERT_EQ(r.list->rows.size(), 2u);
  EXPECT_EQ(r.list->rows[0].line, 3);
  EXPECT_EQ(r.list->rows[1].line, 6);
}

// Inputs with zero bytes are given an explicit length, because a string built from a bare literal
// would end at the first zero. The UTF-16 case has 7 bytes: the mark, two whole characters and
// half of a third. The literal after the byte-order mark is split so that the "a" is not taken as
// another digit of the hex escape.
TEST(AddressListRecords, RefusesWhatItCannotRead) {
  struct Refused {
    std::string bytes;
    AddressListOptions options;
    std::string says;
  } cases[] = {
      {"a,b\n\"open,2\n3,4\n", {}, "a quote opened on line 2 is never closed"},
      {"", {}, "no header line"},
      {"\n\r\n", {}, "no header line"},
      {"a,b\n\x81\x8d\n", {}, "neither UTF-8 nor Windows-1252"},
      {"\xEF\xBB\xBF" "a,\xff\n", {}, "byte-order mark of UTF-8 but is not UTF-8"},
      {"a,b\n1,2\n", {0, "NO-SUCH-ENCODING"}, "the encoding NO-SUCH-ENCODING is not known here"},
      {std::string("a,b\n1\0,2\n", 9), {}, "byte 0"},
      {std::string("\xFF\xFE" "a\0,\0" "b", 7), {}, "ends inside a character of UTF-16LE"},
  };
  for (const Refused& c : cases) {
    AddressListReading r = readAddressList(c.bytes, c.options);
    EXPECT_FALSE(r.list.has_value()) << c.says;
    EXPECT_NE(r.refusal.find(c.says), std::string::npos) << r.refusal;
  }
}

// The order of precedence is a valid sep line, then the delimiter asked for, then the one that
// splits the header into most fields. For "a,b;c;d" a comma gives 2 fields and a semicolon 3, so
// the semicolon wins. The comma in "1,5" has no say, and a header that nothing splits falls back
// to a comma with one column.
TEST(AddressListDelimiter, MostFieldsWinsUnlessNamed) {
  struct Case {
    std::string text;
    char asked;
    char found;
    size_t columns;
  } cases[] = {
      {"Name,City\n", 0, ',', 2},
      {"Name;City;Amount\n1,5;x;y\n", 0, ';', 3},
      {"Name\tCity\n", 0, '\t', 2},
      {"\"Smith, Jane\";City\n", 0, ';', 2},  // the comma in quotes does not count
      {"Name\n", 0, ',', 1},
      {"a,b;c;d\n", 0, ';', 3},
      {"a,b;c;d\n", ',', ',', 2},
      {"sep=;\na,b;c\n", 0, ';', 2},
      {"sep=;\na,b;c\n", '\t', ';', 2},  // the file's own word holds
      {"sep=\t\r\na,b\tc\r\n", 0, '\t', 2},
      {"sep=,x\n", 0, ',', 2},  // not a sep line: its own header
      {"sep=1\na1b\n", 0, ',', 1},  // a digit is no delimiter
  };
  for (const Case& c : cases) {
    AddressListReading r = readAddressList(c.text, {c.asked, ""});
    ASSERT_TRUE(r.list) << c.text;
    EXPECT_EQ(r.list->delimiter, c.found) << c.text;
    EXPECT_EQ(r.list->header.size(), c.columns) << c.text;
  }
}

// The euro sign is U+20AC: bytes AC 20 in UTF-16LE, 20 AC in UTF-16BE, E2 82 AC in UTF-8 and 80 in
// Windows-1252. An encoding asked for is used even where the bytes would pass as UTF-8, which is
// why C3 BC read as WINDOWS-1252 gives two characters. The list then reports the name as it was
// asked for.
TEST(AddressListEncoding, FoundFromTheBytes) {
  struct Case {
    std::string bytes;
    std::string asked;
    std::string used;
    std::string value;
  } cases[] = {
      {"v\n\xE2\x82\xAC\xE2\x80\x99\xC3\xBC\n", "", "UTF-8", "€’ü"},
      {"\xEF\xBB\xBFv\n\xC3\xBC\n", "", "UTF-8 with byte-order mark", "ü"},
      {"v\n\x80\x92\xFC\n", "", "Windows-1252", "€’ü"},
      {std::string("\xFF\xFEv\0\n\0\xAC\x20\n\0", 10), "", "UTF-16LE", "€"},
      {std::string("\xFE\xFF\0v\0\n\x20\xAC", 8), "", "UTF-16BE", "€"},
      {"v\n\xFC\n", "ISO-8859-1", "ISO-8859-1", "ü"},
      {"\xEF\xBB\xBFv\n\xC3\xBC\n", "UTF-8", "UTF-8", "ü"},  // asked for, the mark still goes
      {"v\n\xC3\xBC\n", "WINDOWS-1252", "WINDOWS-1252", "Ã¼"},
      {"v\n\xED\xA0\x80\n", "", "Windows-1252", "í\xC2\xA0\xE2\x82\xAC"},  // a surrogate is no UTF-8
  };
  for (const Case& c : cases) {
    AddressListReading r = readAddressList(c.bytes, {0, c.asked});
    ASSERT_TRUE(r.list) << c.used << ": " << r.refusal;
    EXPECT_EQ(r.list->encoding, c.used);
    EXPECT_EQ(r.list->header, std::vector<std::string>{"v"}) << c.used;
    ASSERT_EQ(r.list->rows.size(), 1u) << c.used;
    EXPECT_EQ(r.list->rows[0].values[0], c.value) << c.used;
  }
}

// The refused sequences are overlong forms (C0 AF and E0 80 AF both stand for "/"), a surrogate, a
// value past U+10FFFF (F4 90 80 80 would be U+110000), characters cut short, a continuation byte
// on its own and a five-byte form.
TEST(AddressListEncoding, Utf8ValidityTable) {
  struct Case {
    std::string bytes;
    bool valid;
  } cases[] = {
      {"plain", true},           {"\xC3\xBC", true},         {"\xF0\x9F\x98\x80", true},
      {"\xC0\xAF", false},       {"\xE0\x80\xAF", false},    {"\xED\xA0\x80", false},
      {"\xF4\x90\x80\x80", false}, {"\xC3", false},          {"\xE2\x82", false},
      {"\x80", false},           {"\xF8\x88\x80\x80\x80", false},
  };
  for (const Case& c : cases) EXPECT_EQ(validUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

// The same table as LibreOffice Calc saves it in five forms: every form reads as the same records.
TEST(AddressListFixtures, EverySpreadsheetFormReadsTheSame) {
  // The table holds what a wrong reading would break: a line break inside a field, commas in names
  // and amounts, doubled quotes, and empty fields in the middle and at the end of a row. Its
  // characters all exist in Windows-1252, so that form can hold the same text.
  const Records expected = {
      {"Customer Name", "Address 1", "Address 2", "City", "Amount", "Salutation"},
      {"Jürgen Müller", "Hauptstraße 5\nHinterhaus", "c/o Büro Süd", "München", "€ 1.250,00", "Dear Mr Müller"},
      {"O’Brien & Sons", "12 Harbour Road", "", "Cork", "€ 80", ""},
      {"Smith, Jane", "Flat 2, \"The Mews\"", "3 Long Lane", "York", "€ 5,5", "Dear Jane"},
  };
  struct Form {
    const char* file;
    char delimiter;
    const char* encoding;
  } forms[] = {
      {"customers-comma-utf8.csv", ',', "UTF-8"},
      {"customers-semicolon-1252.csv", ';', "Windows-1252"},
      {"customers-tab-utf16.csv", '\t', "UTF-16LE"},
      {"customers-csv-utf8-bom.csv", ',', "UTF-8 with byte-order mark"},
      {"customers-sep-semicolon.csv", ';', "Windows-1252"},
  };
  for (const Form& f : forms) {
    AddressListReading r = readAddressList(fileBytes(sourceRoot() / "tests/merge-fixtures" / f.file));
    ASSERT_TRUE(r.list) << f.file << ": " << r.refusal;
    EXPECT_EQ(r.list->delimiter, f.delimiter) << f.file;
    EXPECT_EQ(r.list->encoding, f.encoding) << f.file;
    EXPECT_EQ(recordsOf(*r.list), expected) << f.file;
  }
}

namespace {

// The leading "x" makes an empty field visible as "x", so it differs from a missing one. The
// result has no blank, line break or "=", which leaves those free as separators: "1\n2" becomes
// x310a32.
std::string hex(const std::string& s) {
  static const char digits[] = "0123456789abcdef";
  std::string out = "x";
  // The bytes must be unsigned: where char is signed, the C3 of "ü" would be negative and index
  // before the start of digits.
  for (unsigned char c : s) {
    out += digits[c >> 4];
    out += digits[c & 15];
  }
  return out;
}

// What csv_records.py prints for the records, one file.
std::string asPythonPrints(const Records& records) {
  // The records {a, b} and {1, empty} give "x61 x62", then "x31 x", then a line with "=" alone,
  // which closes the file's block.
  std::string out;
  for (const auto& r : records) {
    for (size_t i = 0; i < r.size(); ++i) out += (i ? " " : "") + hex(r[i]);
    out += "\n";
  }
  return out + "=\n";
}

// Python's reading of the files, all in one run; empty when there is no python3.
std::string pythonRecords(const std::string& encoding, char delimiter, const std::vector<fs::path>& files) {
  if (std::system("python3 -c 'import csv' >/dev/null 2>&1") != 0) return "";
  // The single quotes keep the shell from splitting paths at blanks and from taking a semicolon
  // delimiter as the end of the command. A tab is passed as the word "tab".
  std::string cmd = "python3 '" + (sourceRoot() / "tests/merge-fixtures/csv_records.py").string() + "' '" +
                    encoding + "' '" + (delimiter == '\t' ? std::string("tab") : std::string(1, delimiter)) + "'";
  for (const fs::path& f : files) cmd += " '" + f.string() + "'";
  std::FILE* p = ::popen(cmd.c_str(), "r");
  std::string out;
  char buffer[4096];
  size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
  ::pclose(p);
  return out;
}

}  // namespace

// Python is given the encoding and delimiter that the reader found, so this compares how the
// records are split and not how those two are detected. EverySpreadsheetFormReadsTheSame pins the
// detection.
TEST(AddressListAgainstPython, TheFixturesReadAsPythonReadsThem) {
  for (const char* name : {"customers-comma-utf8.csv", "customers-semicolon-1252.csv", "customers-tab-utf16.csv",
                           "customers-csv-utf8-bom.csv", "customers-sep-semicolon.csv"}) {
    fs::path file = sourceRoot() / "tests/merge-fixtures" / name;
    AddressListReading r = readAddressList(fileBytes(file));
    ASSERT_TRUE(r.list) << name;
    std::string python = pythonRecords(r.list->encoding, r.list->delimiter, {file});
    if (python.empty()) GTEST_SKIP() << "no python3 here";
    EXPECT_EQ(asPythonPrints(recordsOf(*r.list)), python) << name;
  }
}

// Files made of the characters that matter to a CSV reader, in random order, each read as Python
// reads it. Quotes are closed at the end (an open one is refused here and read on by Python).
TEST(AddressListAgainstPython, GeneratedFilesReadAsPythonReadsThem) {
  const char* tmp = std::getenv("TMPDIR");
  // The process id keeps test processes that run at the same time out of each other's files.
  fs::path work = fs::path(tmp ? tmp : "/tmp") / ("letters-test-csv-" + std::to_string(::getpid()));
  fs::create_directories(work);
  // The fixed seed makes the same files on each run, so a difference can be reproduced. Changing
  // the pieces, their order or the number of draws changes the files that follow.
  std::mt19937 random(28);
  const std::vector<std::string> pieces = {",", ";", "\t", "\"", "\"\"", "\n", "\r\n", "\r", " ", "a", "b",
                                           "ü", "€", "’", "sep=", "x y", "\n\n"};
  std::vector<fs::path> files;
  std::vector<std::string> expected;
  for (char delimiter : {',', ';', '\t'}) {
    for (int n = 0; n < 100; ++n) {
      std::string text;
      int length = static_cast<int>(random() % 40);
      for (int k = 0; k < length; ++k) text += pieces[random() % pieces.size()];
      // Close a quote left open, counting as the reader does: a quote opens only at a field's start.
      std::vector<AddressRow> rows;
      std::string why;
      // For a text such as a,"b the first call fails and the added quote closes the field. The
      // second call runs in either case and fills the same rows, so the comparison relies on
      // csvRecords starting them afresh.
      if (!csvRecords(text, delimiter, rows, why)) text += "\"";
      if (!csvRecords(text, delimiter, rows, why)) continue;
      Records records;
      for (const AddressRow& row : rows) records.push_back(row.values);
      // A first line "sep=X" names the delimiter: such a file is read whole, as the program reads it.
      if (text.rfind("sep=", 0) == 0) {
        AddressListReading r = readAddressList(text, {delimiter, ""});
        // In the comma round a file that starts with "sep=;" is read with semicolons, while Python
        // is told to use commas, so the two could not be compared and the file is left out.
        if (!r.list || r.list->delimiter != delimiter) continue;
        records = recordsOf(*r.list);
      }
      // The delimiter goes into the name as its character code, so the comma files are named like
      // 44-17.csv.
      fs::path file = work / (std::to_string(static_cast<int>(delimiter)) + "-" + std::to_string(n) + ".csv");
      std::ofstream(file, std::ios::binary) << text;
      // Both lists grow together and a skipped text enters neither, so expected[i] belongs to
      // files[i] in the comparison below.
      files.push_back(file);
      expected.push_back(asPythonPrints(records));
    }
    std::string python = pythonRecords("UTF-8", delimiter, files);
    if (python.empty()) GTEST_SKIP() << "no python3 here";
    // Compared file by file, so that a difference names its file.
    size_t at = 0;
    for (size_t i = 0; i < files.size(); ++i) {
      // Each block ends at its "=" line, and hex fields never contain that sign. For "x61\n=\n"
      // the search finds position 4, the block is the first 6 bytes, and the next one starts at 6.
      size_t end = python.find("=\n", at);
      ASSERT_NE(end, std::string::npos);
      EXPECT_EQ(expected[i], python.substr(at, end + 2 - at)) << testing::PrintToString(fileBytes(files[i]));
      at = end + 2;
    }
    // Both lists start empty for the next delimiter; otherwise Python would read the earlier files
    // again with the wrong one.
    files.clear();
    expected.clear();
  }
  fs::remove_all(work);
}
