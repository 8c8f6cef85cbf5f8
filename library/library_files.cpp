#include "library/library_files.h"

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "editor/recovery.h"
#include "library/library_lock.h"
#include "platform/exit_notes.h"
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
  for (std::string_view name : temporaryNames) removeIfPresent(drive + std::string(name));
}

long wholeRecordsUpTo(long length, int recordLength) {
  return (length + recordLength - 1) / recordLength;
}

// Puts new content in place of `target`: it is written to a new temporary file on the same
// drive, flushed, and renamed over the target, so a reader finds either the old file or the
// new one whole. A temporary whose writing failed is removed again where that still works.
// When the rename is the change's commit point (`commits`), the change has happened once it
// is done: a failing flush of the directory after it is not a failure of the change (the next
// change flushes the directory again).
template <class Fill>
void replaceFile(const std::string& drive, std::string_view tempName, const std::string& target,
                 int recordLength, Fill fill, bool commits = false) {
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
  try {
    syncDrive(target);
  } catch (const RaisedError&) {
    if (!commits) throw;
  }
}

void writeLetterFile(const LibraryContext& context, const std::string& path,
                     const LetterBuffer& letter, int lines, bool commits) {
  replaceFile(context.libraryDrive, letterTemp, path, lineLength, [&](RecordFile& out) {
    for (int i = 1; i <= lines; ++i) putRecord(out, i, letter.line(i));
  }, commits);
}

// The index with record `record` set to `entry` and every other byte as it was.
void replaceIndexRecord(const LibraryContext& context, int record, const IndexRecord& entry) {
  replaceFile(context.libraryDrive, savedIndexTemp, indexPath(context), indexRecordLength,
              [&](RecordFile& out) {
                OpenFile index(openIndex(context));
                // Whole records only: a half record at the end (a damaged or foreign file) is
                // left out rather than made a record of zero bytes that names no letter.
                long held = fileLength(index.file) / indexRecordLength;
                for (long i = 1; i <= held; ++i)
                  if (i != record) putRecord(out, i, getRecord(index.file, i));
                putRecord(out, record, encodeIndexRecord(entry));
              });
}

// misclet.dat with the context's record set to `counters` and the other library's as it was.
void replaceCounters(const LibraryContext& context, const LibraryCounters& counters,
                     bool commits = false) {
  replaceFile(programDrivePrefix(), countersTemp, countersPath(), countersRecordLength,
              [&](RecordFile& out) {
                OpenFile file(openCounters());
                long held = wholeRecordsUpTo(fileLength(file.file), countersRecordLength);
                for (long i = 1; i <= held; ++i)
                  if (i != context.kind) putRecord(out, i, getRecord(file.file, i));
                putRecord(out, context.kind, encodeCounters(counters));
              }, commits);
}

// A deletion whose index rename (its commit point) may have happened while a later step has
// not: written before the rename to LETTERS.FIN on the program drive, beside the lock, and
// removed when the deletion's last step is done. The next change of either library, under the
// lock, finishes what it names before doing anything else.
struct PendingDeletion {
  int kind = 0;
  int16_t countBefore = 0;  // the letterCount the deletion read
  int16_t countAfter = 0;   // the letterCount it writes
  std::string fileStem;     // the deleted letter's
};
constexpr int pendingLength = 14;

std::string pendingPath() { return programDrivePrefix() + std::string(pendingDeletionName); }

std::string encodePending(const PendingDeletion& d) {
  std::string bytes(6, '\0');
  setInt16(bytes, 0, static_cast<int16_t>(d.kind));
  setInt16(bytes, 2, d.countBefore);
  setInt16(bytes, 4, d.countAfter);
  return bytes + textField(d.fileStem, stemLength);
}

std::optional<PendingDeletion> decodePending(std::string_view bytes) {
  if (bytes.size() != static_cast<size_t>(pendingLength)) return std::nullopt;
  PendingDeletion d;
  d.kind = getInt16(bytes, 0);
  d.countBefore = getInt16(bytes, 2);
  d.countAfter = getInt16(bytes, 4);
  d.fileStem = std::string(bytes.substr(6, stemLength));
  if (d.kind != standardLibrary && d.kind != personalLibrary) return std::nullopt;
  if (d.countBefore < 1 || d.countAfter != d.countBefore - 1) return std::nullopt;
  return d;
}

void writePending(const PendingDeletion& d) {
  replaceFile(programDrivePrefix(), pendingTemp, pendingPath(), pendingLength,
              [&](RecordFile& out) { putRecord(out, 1, encodePending(d)); });
}

void removePending() {
  deleteFile(pendingPath());
  syncDrive(pendingPath());
}

// The steps after a deletion's commit point: the counters brought in line with the index
// (only when they still hold the count the deletion read), the deleted letter's file removed,
// the note removed. Nothing here may be reported as a failure of that deletion.
void finishDeletion(const LibraryContext& context, const PendingDeletion& d, const std::string& path) {
  LibraryCounters counters;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  if (counters.letterCount == d.countBefore) {
    counters.letterCount = d.countAfter;
    replaceCounters(context, counters, true);
  }
  if (entryKind(path) == EntryKind::file) {
    deleteFile(path);
    syncDrive(path);
  }
  removePending();
}

// Finishes a deletion that an earlier run (killed, or failing after the commit point) left
// part-done. Its index rename happened when no record the index held then names the deleted
// letter's stem any more; when a record still does, the deletion did not happen and the note
// is only removed. Runs under the lock.
void finishPendingChange() {
  std::string bytes;
  if (!readWholeFile(pendingPath(), bytes, 64)) return;
  std::optional<PendingDeletion> d = decodePending(bytes);
  if (!d) {
    removePending();  // not a note this program wrote whole: there is nothing it can finish
    return;
  }
  LibraryContext context = libraryContextFor(d->kind, program().config);
  bool stillListed = false;
  {
    OpenFile index(openIndex(context));
    long held = std::min<long>(d->countBefore, indexRecordCount(index.file));
    for (long i = 1; i <= held && !stillListed; ++i)
      stillListed = decodeIndexRecord(getRecord(index.file, i)).fileStem == d->fileStem;
  }
  if (stillListed || !validStem(d->fileStem, context.letterStem)) {
    removePending();
    return;
  }
  finishDeletion(context, *d, letterFileName(context, d->fileStem));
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

// The letters a library lists at this moment (read under the lock by a change).
struct ListedNow {
  std::vector<IndexRecord> records;
};

ListedNow readListed(const LibraryContext& context, const LibraryCounters& counters) {
  ListedNow now;
  if (counters.letterCount <= 0) return now;  // an empty library needs no index file
  OpenFile index(openIndex(context));
  int listed = listedLetterCount(counters, index.file);
  now.records.reserve(static_cast<size_t>(listed));
  for (int i = 1; i <= listed; ++i) now.records.push_back(decodeIndexRecord(getRecord(index.file, i)));
  return now;
}

// The record that holds the letter of this title and stem now, 0 when none does. Where it
// stood last (`hint`) is looked at first, since it has seldom moved.
int findLetter(const ListedNow& now, int hint, std::string_view title, std::string_view stem) {
  auto holds = [&](int i) {
    const IndexRecord& r = now.records[static_cast<size_t>(i - 1)];
    return r.title == title && r.fileStem == stem;
  };
  int listed = static_cast<int>(now.records.size());
  if (hint >= 1 && hint <= listed && holds(hint)) return hint;
  for (int i = 1; i <= listed; ++i)
    if (holds(i)) return i;
  return 0;
}

// A loaded letter about to be replaced: when its file is no longer what was loaded, another
// instance saved it meanwhile, and its version is kept in a conflict file before this save
// replaces it. A version that cannot be kept stops the save (nothing has changed yet).
void keepAnotherInstancesVersion(const LibraryContext& context, const std::string& path,
                                 const std::string& title, uint64_t loaded) {
  LetterBuffer theirs;
  theirs.clear();
  {
    OpenFile file(openLetterFile(path));
    if (contentFingerprint(file.file) == loaded) return;
    long count = std::min<long>(letterLineCount(file.file), letterLines);
    for (long i = 1; i <= count; ++i) theirs.line(static_cast<int>(i)) = getRecord(file.file, i);
  }
  errno = 0;
  std::string kept = writeConflictFile(title, theirs);
  if (kept.empty()) raiseError(errno == 0 ? errMediaError : diskErrorCode(errno));
  std::string shown = title.substr(0, title.find_last_not_of(' ') + 1);
  noteAtExit("\"" + shown + "\" was saved by another user while you edited it; their version is in " + kept);
  noteAtExit("keep it as a letter of its own with: " + bringBackCommand(kept, context.kind) + " --title TITLE");
}

// Clears what earlier changes left (temporaries, a deletion to finish). Only the instance
// holding the lock may: another one's temporaries are in use.
void tidyUnderLock(const LibraryContext& context) {
  removeLeftovers(context.libraryDrive);
  if (programDrivePrefix() != context.libraryDrive) removeLeftovers(programDrivePrefix());
  finishPendingChange();
}

// A deletion of the record that `find` picks from the library as it is under the lock.
template <class Find>
void deleteLetter(const LibraryContext& context, Find find) {
  LibraryLock lock;
  tidyUnderLock(context);
  LibraryCounters counters;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  ListedNow now = readListed(context, counters);
  int record = find(now);
  if (record == 0) raiseError(errFileNotFound);
  int listed = static_cast<int>(now.records.size());
  const std::string stem = now.records[static_cast<size_t>(record - 1)].fileStem;
  std::string path = letterFileName(context, stem);
  if (!fileExists(path)) raiseError(errFileNotFound);

  // What the steps after the commit point are to do, recorded before it, so that another run
  // can finish them when this one cannot.
  PendingDeletion pending{context.kind, static_cast<int16_t>(listed), static_cast<int16_t>(listed - 1), stem};
  writePending(pending);
  try {
    // The commit point: the index without the letter. Until its rename, nothing has changed.
    replaceFile(context.libraryDrive, temporaryIndexName, indexPath(context), indexRecordLength,
                [&](RecordFile& out) {
                  OpenFile index(openIndex(context));
                  long next = 0;
                  for (int i = 1; i <= listed; ++i)
                    if (i != record) putRecord(out, ++next, getRecord(index.file, i));
                }, true);
  } catch (const RaisedError&) {
    try {
      removePending();
    } catch (const RaisedError&) {
      // The note is harmless: the index still names the letter, so the next change drops it.
    }
    throw;
  }
  // The letter is deleted now. The counters and its file follow; what fails of them is
  // finished by the next change, which finds the note.
  try {
    finishDeletion(context, pending, path);
  } catch (const RaisedError&) {
  }
}

std::string inCapitals(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A name, in capitals, of the form a letter file of this stem has: the stem, digits, ".LET".
bool isLetterFileOf(std::string_view upper, std::string_view letterStem) {
  constexpr std::string_view suffix = ".LET";
  if (upper.size() <= letterStem.size() + suffix.size() || !upper.starts_with(letterStem) ||
      !upper.ends_with(suffix))
    return false;
  std::string_view digits = upper.substr(letterStem.size(), upper.size() - letterStem.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(), isDigit);
}

// The directory of a drive, or nothing when the drive is missing. Reads nothing but names.
std::optional<std::filesystem::path> driveDirectory(const std::string& drive) {
  try {
    return std::filesystem::path(hostPathOf(drive + std::string(countersFileName))).parent_path();
  } catch (const RaisedError&) {
    return std::nullopt;
  }
}

bool driveExists(const std::string& drive) { return driveDirectory(drive).has_value(); }

// The names of everything on a drive (files, directories, FIFOs, links), sorted.
std::vector<std::string> driveEntryNames(const std::string& drive) {
  std::vector<std::string> names;
  std::optional<std::filesystem::path> directory = driveDirectory(drive);
  if (!directory) return names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(*directory, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// What stands at a name where a plain file should, said as a check says it.
std::string notAFile(const std::string& path) {
  switch (entryKind(path)) {
    case EntryKind::directory: return "is a directory, not a file";
    case EntryKind::fifo: return "is a FIFO, not a file";
    case EntryKind::link: return "is a link to " + linkTarget(path) + ", not a file";
    case EntryKind::missing: return "is missing";
    default: return "is a device or socket, not a file";
  }
}

// What is wrong with a listed letter's file and what a user can do about it; empty when the
// file is a letter the program reads as it wrote it.
std::string letterFileTrouble(const std::string& path) {
  EntryKind kind = entryKind(path);
  if (kind == EntryKind::link)
    return "is a link to " + linkTarget(path) + ": opening the letter reads that file, and saving "
           "it puts a file of its own in the link's place; put the letter file itself there";
  if (kind == EntryKind::missing)
    return "is missing: restore it from a backup (opening the letter makes it anew, empty)";
  if (kind != EntryKind::file) return notAFile(path) + ": the letter can be neither opened nor deleted until it is removed";
  std::string bytes;
  constexpr long letterLimit = (letterLines + 1L) * lineLength;
  readWholeFile(path, bytes, letterLimit);
  if (bytes.size() >= static_cast<size_t>(letterLimit))
    return "holds more than 150 lines: the letter opens with its first 150, and saving it keeps only those";
  if (bytes.size() % lineLength != 0)
    return "is not whole 73-byte records: the part line at the end is read only when it holds half a "
           "line or more, and saving the letter writes whole records";
  size_t records = bytes.size() / lineLength;
  size_t bad = noLetterLineCount(bytes);
  if (readsAsNoLetter(bytes))
    return std::to_string(bad) + " of its " + std::to_string(records) +
           " records are no letter lines (their mark column holds neither blank, paragraph end nor "
           "page break): the file holds something other than a letter; restore it from a backup";
  return {};
}
std::string printable(std::string_view s) {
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

// A letter line's mark column holds a blank, a paragraph end or a page break.
static bool markColumnSound(std::string_view line) {
  char mark = line[static_cast<size_t>(markColumn - 1)];
  return mark == ' ' || mark == paragraphMark || mark == topOfPageMark;
}

size_t noLetterLineCount(std::string_view bytes) {
  size_t records = bytes.size() / lineLength;
  size_t bad = 0;
  for (size_t i = 0; i < records; ++i) {
    std::string_view line = bytes.substr(i * lineLength, lineLength);
    bool droppedLast = i + 1 == records && line[0] == '\0';  // read, never shown for editing
    if (!droppedLast && !markColumnSound(line)) ++bad;
  }
  return bad;
}

bool readsAsNoLetter(std::string_view bytes) {
  return noLetterLineCount(bytes) * 2 > bytes.size() / lineLength;
}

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
  IndexRecord entry;
  entry.title = textField(request.title, titleLength);
  entry.anchorLine = request.anchorLine;
  // A stem the program could not have written is refused before anything is touched.
  if (!request.newLetter) letterFileName(context, request.loadedStem);

  LibraryLock lock;
  tidyUnderLock(context);

  LibraryCounters counters;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  ListedNow now = readListed(context, counters);

  if (!request.newLetter) {
    int record = findLetter(now, request.letterRecord, entry.title, request.loadedStem);
    // The old file must be there: a letter whose file has gone is reported, not recreated.
    std::string path = letterFileName(context, request.loadedStem);
    if (record == 0 || !fileExists(path)) raiseError(errFileNotFound);
    entry.fileStem = request.loadedStem;
    if (request.loadedFingerprint) keepAnotherInstancesVersion(context, path, entry.title, *request.loadedFingerprint);
    // The index record first (only its anchorLine changes, which nothing reads back); the
    // letter file's rename is the commit point.
    replaceIndexRecord(context, record, entry);
    writeLetterFile(context, path, letter, lines, true);
    return {record, request.loadedStem};
  }

  int listed = static_cast<int>(now.records.size());
  for (const IndexRecord& r : now.records)
    if (r.title == entry.title) raiseError(errFileNotFound);
  if (listed >= INT16_MAX) raiseError(errDiskFull);
  int number = nextLetterNumber(counters, listed);
  // Counters or an index that are damaged, or a save killed after its letter file was
  // written, may give a number whose file is there (unlisted, perhaps the only copy of a
  // letter) or that a listed letter holds: neither is ever replaced, the next free number is
  // taken instead.
  auto numberFree = [&](int n) {
    const std::string stem = makeStem(context.letterStem, n);
    for (const IndexRecord& r : now.records)
      if (r.fileStem == stem) return false;
    return !nameTaken(letterFileName(context, stem));
  };
  while (!numberFree(number))
    if (++number > maxLetterNumber) raiseError(errDiskFull);
  entry.fileStem = makeStem(context.letterStem, number);
  std::string path = letterFileName(context, entry.fileStem);

  // Letter file, then index record, then counters: until the counters count it, the new
  // record is past the end of the list and nothing shows it.
  writeLetterFile(context, path, letter, lines, false);
  replaceIndexRecord(context, listed + 1, entry);
  counters.letterCount = static_cast<int16_t>(listed + 1);
  counters.lastNumber = static_cast<int16_t>(number);
  replaceCounters(context, counters, true);
  return {listed + 1, entry.fileStem};
}

void deleteLetterFiles(const LibraryContext& context, const ListedLetter& letter) {
  deleteLetter(context, [&](const ListedNow& now) {
    return findLetter(now, letter.record, textField(letter.title, titleLength), letter.fileStem);
  });
}

void deleteLetterFiles(const LibraryContext& context, int record) {
  deleteLetter(context, [&](const ListedNow& now) {
    return record >= 1 && record <= static_cast<int>(now.records.size()) ? record : 0;
  });
}

std::vector<std::string> checkLibrary(const LibraryContext& context, CheckDepth depth) {
  std::vector<std::string> problems;
  const std::string where = context.libraryTitle.empty() ? context.indexFileName
                                                         : context.libraryTitle;
  auto problem = [&](const std::string& text) { problems.push_back(where + ": " + text); };
  const bool traces = depth == CheckDepth::traces;
  const std::string counters = countersPath();
  const std::string indexName = indexPath(context);

  std::string countersBytes;
  readWholeFile(counters, countersBytes, 64 * 1024);
  std::string record;
  size_t offset = static_cast<size_t>(context.kind - 1) * countersRecordLength;
  if (offset < countersBytes.size()) record = countersBytes.substr(offset, countersRecordLength);
  LibraryCounters numbers = decodeCounters(record);
  if (numbers.letterCount < 0)
    problem(counters + ": letterCount " + std::to_string(numbers.letterCount) +
            " is negative, so the library lists no letter: restore " + counters +
            " from a backup (the letter files are kept)");

  std::string index;
  constexpr long indexLimit = (INT16_MAX + 1L) * indexRecordLength;
  long listed = 0;
  std::set<std::string> named;  // letter file names the listed records give, in capitals
  if (numbers.letterCount > 0) {
    EntryKind kind = entryKind(indexName);
    bool indexRead = readWholeFile(indexName, index, indexLimit);
    long held = static_cast<long>(index.size() / indexRecordLength);
    if (kind != EntryKind::missing && !indexRead) {
      problem(indexName + " " + notAFile(indexName) + ": the library cannot be read until it is removed");
    } else if (traces && !indexRead) {
      problem(indexName + " is missing, yet " + counters + " counts " +
              std::to_string(numbers.letterCount) +
              " letters: restore it from a backup (the letter files are kept)");
    } else if (traces && numbers.letterCount > held) {
      problem(counters + " counts " + std::to_string(numbers.letterCount) + " letters, " +
              indexName + " holds " + std::to_string(held) +
              " records: the list shows " + std::to_string(held) + "; the next new letter or deletion brings the count in line");
    }
    if (index.size() % indexRecordLength != 0 && index.size() < static_cast<size_t>(indexLimit))
      problem(indexName + ": " + std::to_string(index.size()) +
              " bytes are not whole 62-byte records: the part record at the end is not listed, and "
              "the next save leaves it out");
    listed = std::min<long>(numbers.letterCount, held);
    if (numbers.lastNumber < 1 || numbers.lastNumber > maxLetterNumber)
      problem(counters + ": lastNumber " + std::to_string(numbers.lastNumber) +
              " is not a letter number: new letters are refused as disk full until " + counters +
              " is restored from a backup");
  }

  std::map<std::string, long> titles, stems;
  for (long i = 1; i <= listed; ++i) {
    IndexRecord entry = decodeIndexRecord(
        std::string_view(index).substr(static_cast<size_t>(i - 1) * indexRecordLength,
                                       indexRecordLength));
    std::string at = indexName + " record " + std::to_string(i) + ": ";
    if (auto [it, fresh] = titles.emplace(entry.title, i); !fresh)
      problem(at + "title " + printable(entry.title) + " is also record " +
              std::to_string(it->second) + ": the list shows both; delete one of them");
    if (!validStem(entry.fileStem, context.letterStem)) {
      problem(at + "stem " + printable(entry.fileStem) +
              " is not a letter file name: the letter can be neither opened nor deleted; restore " +
              indexName + " from a backup");
      continue;
    }
    std::string path = letterFileName(context, entry.fileStem);
    if (auto [it, fresh] = stems.emplace(entry.fileStem, i); !fresh)
      problem(at + "stem " + printable(entry.fileStem) + " is also record " +
              std::to_string(it->second) + ": both open " + path + ", and deleting either deletes it");
    if (stemNumber(entry.fileStem, context.letterStem) > numbers.lastNumber)
      problem(at + "number is above lastNumber " + std::to_string(numbers.lastNumber) + " in " +
              counters + ": new letters skip the numbers in use, so nothing is replaced");
    named.insert(inCapitals(path.substr(context.libraryDrive.size())));
    std::string trouble = letterFileTrouble(path);
    if (!trouble.empty()) problem(at + "letter file " + path + " " + trouble);
  }

  if (traces) {
    std::string drive = context.libraryDrive.substr(0, 1);
    std::string library = context.kind == standardLibrary ? "standard" : "personal";
    for (const std::string& name : driveEntryNames(context.libraryDrive)) {
      std::string upper = inCapitals(name);
      if (!isLetterFileOf(upper, context.letterStem) || named.count(upper) != 0) continue;
      std::string path = context.libraryDrive + name;
      if (entryKind(path) == EntryKind::file) {
        problem("letter file " + path + " is named by no index record (left by an interrupted "
                "save or by damaged counters): bring it back with letters --import " +
                hostPathOf(path) + " --to " + library + " --title TITLE and then delete it, or "
                "delete it");
      } else {
        problem(path + " " + notAFile(path) + ": no new letter takes its number; remove it");
      }
    }
  }
  return problems;
}

std::vector<std::string> checkCountersFile() {
  std::vector<std::string> problems;
  const std::string counters = countersPath();
  std::string bytes;
  if (entryKind(counters) != EntryKind::missing && entryKind(counters) != EntryKind::file &&
      !readWholeFile(counters, bytes, 64 * 1024)) {
    problems.push_back(counters + " " + notAFile(counters) +
                       ": no letter can be listed, saved or deleted until it is removed");
  } else if (!readWholeFile(counters, bytes, 64 * 1024)) {
    problems.push_back(counters + " is missing: both libraries read as empty; if they held "
                       "letters, restore it from a backup (the letter files are kept)");
  } else if (bytes.size() % countersRecordLength != 0) {
    problems.push_back(counters + ": " + std::to_string(bytes.size()) +
                       " bytes are not whole 5-byte records: the part record reads as if it "
                       "ended in zero bytes, and the next new letter or deletion writes it whole");
  }
  return problems;
}

std::vector<std::string> checkDrives(const Configuration& config) {
  std::vector<std::string> problems;
  std::string program = std::string(1, config.programDrive) + ":";
  std::string data = std::string(1, config.dataDrive) + ":";
  std::vector<std::string> drives{program};
  if (data != program) drives.push_back(data);
  for (const std::string& drive : drives) {
    if (!driveExists(drive)) {
      problems.push_back("drive " + drive + " is missing: make the directory " + drive.substr(0, 1) +
                         " in the package directory, or correct the drives in init.dat");
      continue;
    }
    for (const std::string& name : driveEntryNames(drive)) {
      std::string upper = inCapitals(name);
      std::string path = drive + name;
      bool file = entryKind(path) == EntryKind::file;
      for (std::string_view temp : temporaryNames) {
        if (upper != temp) continue;
        if (file) {
          problems.push_back(path + " is left from an interrupted save or deletion: the next save or "
                             "deletion removes it");
        } else {
          problems.push_back(path + " " + notAFile(path) +
                             ": no save or deletion can go ahead until it is removed");
        }
      }
      if (drive == program && upper == pendingDeletionName) {
        problems.push_back(file ? path + ": a deletion is still to be finished: the next save or "
                                         "deletion finishes it"
                                : path + " " + notAFile(path) +
                                      ": no deletion can go ahead until it is removed");
      }
      if (drive == program && (upper == "SRCH.DAT" || upper == lockFileName) && !file)
        problems.push_back(path + " " + notAFile(path) + ": the program cannot " +
                           (upper == "SRCH.DAT" ? "start" : "save or delete") +
                           " until it is replaced by a file");
    }
  }
  return problems;
}
