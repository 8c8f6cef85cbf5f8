// The record layouts of the library's files, the letter file names and the reads of them.
#include "library/library_records.h"

#include <algorithm>

#include "platform/files/errors.h"

namespace {
// A plain range test takes a negative char as well, which std::isdigit does not allow; stem bytes
// come straight from a file.
bool isDigit(char c) { return c >= '0' && c <= '9'; }
}  // namespace

std::string programDrivePrefix() { return std::string(1, program().config.programDrive) + ":"; }

std::string indexPath(const LibraryContext& context) {
  return context.libraryDrive + context.indexFileName;
}

std::string countersPath() { return programDrivePrefix() + std::string(countersFileName); }

// A letter line's mark column holds a blank, a paragraph end or a page break.
static bool markColumnSound(std::string_view line) {
  // markColumn counts from 1, hence the minus one. The line must be a whole record, since the
  // index is not checked here.
  char mark = line[static_cast<size_t>(markColumn - 1)];
  return mark == ' ' || mark == paragraphMark || mark == topOfPageMark;
}

size_t noLetterLineCount(std::string_view bytes) {
  size_t records = bytes.size() / lineLength;
  size_t bad = 0;
  for (size_t i = 0; i < records; ++i) {
    std::string_view line = bytes.substr(i * lineLength, lineLength);
    // The exemption holds for the last whole record alone; a byte 0 at the start of an earlier
    // record does not excuse its mark column.
    bool droppedLast = i + 1 == records && line[0] == '\0';  // read, never shown for editing
    if (!droppedLast && !markColumnSound(line)) ++bad;
  }
  return bad;
}

bool readsAsNoLetter(std::string_view bytes) {
  // Strictly more than half must be bad: 3 of 5 gives 6 > 5 and is no letter, 2 of 4 gives 4 > 4
  // and still is one. An empty file gives 0 > 0, so it is not rejected here.
  return noLetterLineCount(bytes) * 2 > bytes.size() / lineLength;
}

std::string encodeIndexRecord(const IndexRecord& r) {
  // Title in bytes 0-49 and stem in 50-57, so the two 16-bit numbers start at 58 and 60 and end
  // the 62 bytes. The resize makes room for them before they are set.
  std::string bytes = textField(r.title, titleLength) + textField(r.fileStem, stemLength);
  bytes.resize(indexRecordLength, '\0');
  setInt16(bytes, 58, r.leftOffset);
  setInt16(bytes, 60, r.anchorLine);
  return bytes;
}

IndexRecord decodeIndexRecord(std::string_view bytes) {
  // Missing bytes become zeros, not blanks. A record decoded from nothing therefore has a stem
  // that validStem refuses, and letterFileName raises instead of opening a file.
  std::string b(bytes.substr(0, indexRecordLength));
  b.resize(indexRecordLength, '\0');
  IndexRecord r;
  r.title = b.substr(0, titleLength);
  r.fileStem = b.substr(titleLength, stemLength);
  r.leftOffset = getInt16(b, 58);
  r.anchorLine = getInt16(b, 60);
  return r;
}

std::string encodeCounters(const LibraryCounters& c) {
  std::string bytes(countersRecordLength, '\0');
  setInt16(bytes, 0, c.letterCount);
  setInt16(bytes, 2, c.lastNumber);
  bytes[4] = static_cast<char>(c.spareByte);
  return bytes;
}

LibraryCounters decodeCounters(std::string_view bytes) {
  std::string b(bytes.substr(0, countersRecordLength));
  b.resize(countersRecordLength, '\0');
  return {getInt16(b, 0), getInt16(b, 2), static_cast<uint8_t>(b[4])};
}

// Any kind but standardLibrary gets the personal library's values.
LibraryContext libraryContextFor(int kind, const Configuration& config) {
  LibraryContext c;
  c.screenTitle = "MANAGEMENT";
  if (kind == standardLibrary) {
    c.libraryTitle = "STANDARD FORMS/LETTERS";
    c.indexFileName = "STANDARD.LET";
    c.letterStem = "STND";
    c.libraryDrive = std::string(1, config.programDrive) + ":";
    c.kind = standardLibrary;
  } else {
    c.libraryTitle = "PERSONAL FORMS/LETTERS";
    c.indexFileName = "PERSONAL.LET";
    c.letterStem = "PERS";
    c.libraryDrive = std::string(1, config.dataDrive) + ":";
    c.kind = personalLibrary;
  }
  return c;
}

std::string makeStem(std::string_view letterStem, int number) {
  return textField(std::string(letterStem) + std::to_string(number), stemLength);
}

// With the stem PERS, "PERS12  " passes, while "PERS012 " (leading zero), "PERS    " (no digit)
// and "PERS1 2 " (text after a blank) fail. The size tests come first so that the character after
// letterStem exists when it is looked at.
bool validStem(std::string_view stem, std::string_view letterStem) {
  if (stem.size() != static_cast<size_t>(stemLength) || letterStem.empty() ||
      letterStem.size() + 1 > stem.size() || stem.substr(0, letterStem.size()) != letterStem)
    return false;
  size_t i = letterStem.size();
  size_t digits = 0;
  while (i < stem.size() && isDigit(stem[i])) {
    ++i;
    ++digits;
  }
  if (digits < 1 || digits > 4 || stem[letterStem.size()] == '0') return false;
  for (; i < stem.size(); ++i)
    if (stem[i] != ' ') return false;
  return true;
}

std::string letterFileName(const LibraryContext& context, std::string_view fileStem) {
  if (!validStem(fileStem, context.letterStem)) raiseError(errFileNotFound);
  // A stem that fills all 8 characters has no blank; find then gives npos and substr takes it
  // whole. "PERS12  " becomes PERS12.LET, "PERS1234" becomes PERS1234.LET.
  std::string_view stem = fileStem.substr(0, fileStem.find(' '));
  return context.libraryDrive + std::string(stem) + ".LET";
}

RecordFile openIndex(const LibraryContext& context) {
  return openRecordFile(indexPath(context), indexRecordLength);
}

RecordFile openCounters() { return openRecordFile(countersPath(), countersRecordLength); }

RecordFile openLetterFile(std::string_view path) { return openRecordFile(path, lineLength); }

std::string readIndexRecords(RecordFile& index) {
  // No library lists more records than a 16-bit count holds.
  constexpr long indexLimit = (INT16_MAX + 1L) * indexRecordLength;
  std::string bytes = getAllBytes(index, indexLimit);
  // Division first, then multiplication, drops the part record: 130 bytes hold 2 records and are
  // cut to 124.
  bytes.resize(bytes.size() / indexRecordLength * indexRecordLength);
  return bytes;
}

IndexRecord indexRecordIn(std::string_view indexBytes, long n) {
  // Record 1 starts at 0 and record 3 at 124. A record past the end decodes from an empty view to
  // zeros, so callers must keep n within the count themselves.
  size_t at = static_cast<size_t>(n - 1) * indexRecordLength;
  return decodeIndexRecord(at < indexBytes.size() ? indexBytes.substr(at, indexRecordLength) : "");
}

long letterLineCount(RecordFile& file) {
  // Adding 36 before dividing rounds: 109 bytes give 145 / 73 = 1 line, 110 bytes give 146 / 73 =
  // 2.
  return (fileLength(file) + lineLength / 2) / lineLength;
}

long indexRecordCount(RecordFile& index) { return fileLength(index) / indexRecordLength; }

LibraryCounters readCounters(RecordFile& counters, const LibraryContext& context) {
  // The kind doubles as the record number in the counters file.
  return decodeCounters(getRecord(counters, context.kind));
}

int listedLetterCount(const LibraryCounters& counters, RecordFile& index) {
  if (counters.letterCount <= 0) return 0;
  return static_cast<int>(std::min<long>(counters.letterCount, indexRecordCount(index)));
}

int libraryLetterCount(const LibraryContext& context) {
  LibraryCounters counters;
  {
    // The inner block closes the counters file before the index is opened.
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  // An empty library needs no index; it is not even created.
  if (counters.letterCount <= 0) return 0;
  OpenFile index(openIndex(context));
  return listedLetterCount(counters, index.file);
}

int nextLetterNumber(const LibraryCounters& counters, int listedCount) {
  // Numbering restarts at 1 when nothing is listed, whatever lastNumber holds.
  if (listedCount <= 0) return 1;
  // The sum is made in int, so a lastNumber of 32767 gives 32768 and is refused below instead of
  // wrapping to a negative number.
  int number = counters.lastNumber + 1;
  if (number < 1 || number > maxLetterNumber) raiseError(errDiskFull);
  return number;
}

int storedLineCount(const LetterBuffer& letter) {
  // The count starts from the letter's full room, not from a line count kept elsewhere, and stops
  // at 1, so a wholly blank letter is stored as one blank line.
  int n = letterLines;
  while (n > 1 && isBlankLine(letter.line(n))) --n;
  return n;
}
