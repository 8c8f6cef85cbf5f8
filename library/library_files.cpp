#include "library/library_files.h"

#include <algorithm>
#include <map>

#include "platform/errors.h"

namespace {

std::string programDrivePrefix() { return std::string(1, program().config.programDrive) + ":"; }

std::string indexPath(const LibraryContext& context) {
  return context.libraryDrive + context.indexFileName;
}

std::string countersPath() { return programDrivePrefix() + std::string(countersFileName); }

void removeIfPresent(const std::string& path) {
  if (fileExists(path)) deleteFile(path);
}

// Temporaries a save or deletion killed part-way may have left on a drive.
void removeLeftovers(const std::string& drive) {
  for (std::string_view name : {temporaryIndexName, savedIndexTemp, letterTemp, countersTemp})
    removeIfPresent(drive + std::string(name));
}

long wholeRecordsUpTo(long length, int recordLength) {
  return (length + recordLength - 1) / recordLength;
}

// Puts new content in place of `target`: it is written to a new temporary file on the same
// drive, flushed, and renamed over the target, so a reader finds either the old file or the
// new one whole. A temporary whose writing failed is removed again where that still works.
template <class Fill>
void replaceFile(const std::string& drive, std::string_view tempName, const std::string& target,
                 int recordLength, Fill fill) {
  std::string temp = drive + std::string(tempName);
  removeIfPresent(temp);
  try {
    OpenFile out(createNewRecordFile(temp, recordLength));
    fill(out.file);
    syncRecordFile(out.file);
    out.close();
    renameFile(temp, target);
  } catch (const RaisedError&) {
    try {
      removeIfPresent(temp);
    } catch (const RaisedError&) {
      // The first failure is the one reported; the leftover goes with the next save.
    }
    throw;
  }
  syncDrive(target);
}

void writeLetterFile(const LibraryContext& context, const std::string& path,
                     const LetterBuffer& letter, int lines) {
  replaceFile(context.libraryDrive, letterTemp, path, lineLength, [&](RecordFile& out) {
    for (int i = 1; i <= lines; ++i) putRecord(out, i, letter.line(i));
  });
}

// The index with record `record` set to `entry` and every other byte as it was.
void replaceIndexRecord(const LibraryContext& context, int record, const IndexRecord& entry) {
  replaceFile(context.libraryDrive, savedIndexTemp, indexPath(context), indexRecordLength,
              [&](RecordFile& out) {
                OpenFile index(openIndex(context));
                long held = wholeRecordsUpTo(fileLength(index.file), indexRecordLength);
                for (long i = 1; i <= held; ++i)
                  if (i != record) putRecord(out, i, getRecord(index.file, i));
                putRecord(out, record, encodeIndexRecord(entry));
              });
}

// misclet.dat with the context's record set to `counters` and the other library's as it was.
void replaceCounters(const LibraryContext& context, const LibraryCounters& counters) {
  replaceFile(programDrivePrefix(), countersTemp, countersPath(), countersRecordLength,
              [&](RecordFile& out) {
                OpenFile file(openCounters());
                long held = wholeRecordsUpTo(fileLength(file.file), countersRecordLength);
                for (long i = 1; i <= held; ++i)
                  if (i != context.kind) putRecord(out, i, getRecord(file.file, i));
                putRecord(out, context.kind, encodeCounters(counters));
              });
}

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int stemNumber(std::string_view stem, std::string_view letterStem) {
  int n = 0;
  for (char c : stem.substr(letterStem.size())) {
    if (!isDigit(c)) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string quoted(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "\"";
}

}  // namespace

std::string encodeIndexRecord(const IndexRecord& r) {
  std::string bytes = textField(r.title, titleLength) + textField(r.fileStem, stemLength);
  bytes.resize(indexRecordLength, '\0');
  setInt16(bytes, 58, r.leftOffset);
  setInt16(bytes, 60, r.anchorLine);
  return bytes;
}

IndexRecord decodeIndexRecord(std::string_view bytes) {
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
  std::string_view stem = fileStem.substr(0, fileStem.find(' '));
  return context.libraryDrive + std::string(stem) + ".LET";
}

RecordFile openIndex(const LibraryContext& context) {
  return openRecordFile(indexPath(context), indexRecordLength);
}

RecordFile openCounters() { return openRecordFile(countersPath(), countersRecordLength); }

RecordFile openLetterFile(std::string_view path) { return openRecordFile(path, lineLength); }

long letterLineCount(RecordFile& file) {
  return (fileLength(file) + lineLength / 2) / lineLength;
}

long indexRecordCount(RecordFile& index) { return fileLength(index) / indexRecordLength; }

LibraryCounters readCounters(RecordFile& counters, const LibraryContext& context) {
  return decodeCounters(getRecord(counters, context.kind));
}

int listedLetterCount(const LibraryCounters& counters, RecordFile& index) {
  if (counters.letterCount <= 0) return 0;
  return static_cast<int>(std::min<long>(counters.letterCount, indexRecordCount(index)));
}

int libraryLetterCount(const LibraryContext& context) {
  LibraryCounters counters;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  // An empty library needs no index; it is not even created.
  if (counters.letterCount <= 0) return 0;
  OpenFile index(openIndex(context));
  return listedLetterCount(counters, index.file);
}

int nextLetterNumber(const LibraryCounters& counters, int listedCount) {
  if (listedCount <= 0) return 1;
  int number = counters.lastNumber + 1;
  if (number < 1 || number > maxLetterNumber) raiseError(errDiskFull);
  return number;
}

int storedLineCount(const LetterBuffer& letter) {
  int n = letterLines;
  while (n > 1 && isBlankLine(letter.line(n))) --n;
  return n;
}

SavedLetter saveLetterFiles(const LibraryContext& context, const LetterBuffer& letter,
                            int lines, const SaveRequest& request) {
  removeLeftovers(context.libraryDrive);
  if (programDrivePrefix() != context.libraryDrive) removeLeftovers(programDrivePrefix());

  IndexRecord entry;
  entry.title = textField(request.title, titleLength);
  entry.anchorLine = request.anchorLine;

  if (!request.newLetter) {
    // The old file must be there: a letter whose file has gone is reported, not recreated.
    std::string path = letterFileName(context, request.loadedStem);
    if (!fileExists(path)) raiseError(errFileNotFound);
    entry.fileStem = request.loadedStem;
    writeLetterFile(context, path, letter, lines);
    replaceIndexRecord(context, request.letterRecord, entry);
    return {request.letterRecord, request.loadedStem};
  }

  LibraryCounters counters;
  int listed = 0;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  {
    OpenFile index(openIndex(context));
    listed = listedLetterCount(counters, index.file);
  }
  if (listed >= INT16_MAX) raiseError(errDiskFull);
  int number = nextLetterNumber(counters, listed);
  entry.fileStem = makeStem(context.letterStem, number);
  std::string path = letterFileName(context, entry.fileStem);

  // Letter file, then index record, then counters: until the counters count it, the new
  // record is past the end of the list and nothing shows it.
  writeLetterFile(context, path, letter, lines);
  replaceIndexRecord(context, listed + 1, entry);
  counters.letterCount = static_cast<int16_t>(listed + 1);
  counters.lastNumber = static_cast<int16_t>(number);
  replaceCounters(context, counters);
  return {listed + 1, entry.fileStem};
}

void deleteLetterFiles(const LibraryContext& context, int record) {
  LibraryCounters counters;
  IndexRecord entry;
  int listed = 0;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  {
    OpenFile index(openIndex(context));
    listed = listedLetterCount(counters, index.file);
    if (record < 1 || record > listed) raiseError(errFileNotFound);
    entry = decodeIndexRecord(getRecord(index.file, record));
  }
  std::string path = letterFileName(context, entry.fileStem);
  if (!fileExists(path)) raiseError(errFileNotFound);

  // The new index, then the counters; the letter file goes last, so until the very end the
  // letter being deleted is either still listed or merely an unnamed file.
  replaceFile(context.libraryDrive, temporaryIndexName, indexPath(context), indexRecordLength,
              [&](RecordFile& out) {
                OpenFile index(openIndex(context));
                long next = 0;
                for (int i = 1; i <= listed; ++i)
                  if (i != record) putRecord(out, ++next, getRecord(index.file, i));
              });
  counters.letterCount = static_cast<int16_t>(listed - 1);
  replaceCounters(context, counters);
  deleteFile(path);
  syncDrive(path);
}

std::vector<std::string> checkLibrary(const LibraryContext& context) {
  std::vector<std::string> problems;
  const std::string where = context.libraryTitle.empty() ? context.indexFileName
                                                         : context.libraryTitle;
  auto problem = [&](const std::string& text) { problems.push_back(where + ": " + text); };

  std::string countersBytes;
  readWholeFile(countersPath(), countersBytes, 64 * 1024);
  std::string record;
  size_t offset = static_cast<size_t>(context.kind - 1) * countersRecordLength;
  if (offset < countersBytes.size()) record = countersBytes.substr(offset, countersRecordLength);
  LibraryCounters counters = decodeCounters(record);
  if (counters.letterCount < 0)
    problem("misclet.dat: letterCount " + std::to_string(counters.letterCount) + " is negative");
  if (counters.letterCount <= 0) return problems;

  std::string index;
  constexpr long indexLimit = (INT16_MAX + 1L) * indexRecordLength;
  readWholeFile(indexPath(context), index, indexLimit);
  if (index.size() % indexRecordLength != 0 && index.size() < static_cast<size_t>(indexLimit))
    problem(context.indexFileName + ": " + std::to_string(index.size()) +
            " bytes are not whole 62-byte records");
  long listed = std::min<long>(counters.letterCount,
                               static_cast<long>(index.size() / indexRecordLength));
  if (counters.lastNumber < 1 || counters.lastNumber > maxLetterNumber)
    problem("misclet.dat: lastNumber " + std::to_string(counters.lastNumber) +
            " is not a letter number");

  std::map<std::string, long> titles, stems;
  for (long i = 1; i <= listed; ++i) {
    IndexRecord entry = decodeIndexRecord(
        std::string_view(index).substr(static_cast<size_t>(i - 1) * indexRecordLength,
                                       indexRecordLength));
    std::string at = "record " + std::to_string(i) + ": ";
    if (auto [it, fresh] = titles.emplace(entry.title, i); !fresh)
      problem(at + "title " + quoted(entry.title) + " is also record " +
              std::to_string(it->second));
    if (!validStem(entry.fileStem, context.letterStem)) {
      problem(at + "stem " + quoted(entry.fileStem) + " is not a letter file name");
      continue;
    }
    if (auto [it, fresh] = stems.emplace(entry.fileStem, i); !fresh)
      problem(at + "stem " + quoted(entry.fileStem) + " is also record " +
              std::to_string(it->second));
    if (stemNumber(entry.fileStem, context.letterStem) > counters.lastNumber)
      problem(at + "number is above lastNumber " + std::to_string(counters.lastNumber) +
              ", so a new letter would replace its file");
    std::string path = letterFileName(context, entry.fileStem);
    std::string bytes;
    constexpr long letterLimit = (letterLines + 1L) * lineLength;
    if (!readWholeFile(path, bytes, letterLimit)) {
      problem(at + "letter file " + path + " is missing");
    } else if (bytes.size() >= static_cast<size_t>(letterLimit)) {
      problem(at + "letter file " + path + " holds more than 150 lines");
    } else if (bytes.size() % lineLength != 0) {
      problem(at + "letter file " + path + " is not whole 73-byte records");
    }
  }
  return problems;
}
