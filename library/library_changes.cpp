// Saves and deletions of letters, each under the library lock with one commit point.
#include "library/library_changes.h"

#include <algorithm>
#include <cerrno>
#include <utility>

#include "editor/recovery.h"
#include "library/deletion_note.h"
#include "library/file_replacement.h"
#include "library/library_lock.h"
#include "library/stranded_index.h"
#include "library/wastebasket.h"
#include "platform/process/exit_notes.h"
#include "platform/files/errors.h"

namespace {

// The letters a library lists at this moment (read under the lock by a change).
struct ListedNow {
  std::vector<IndexRecord> records;
};

ListedNow readListed(const LibraryContext& context, const LibraryCounters& counters) {
  ListedNow now;
  if (counters.letterCount <= 0) return now;  // an empty library needs no index file
  std::string bytes;
  {
    OpenFile index(openIndex(context));
    bytes = readIndexRecords(index.file);
  }
  // The letterCount, but never more than the index holds (listedLetterCount).
  long listed = std::min<long>(counters.letterCount, static_cast<long>(bytes.size() / indexRecordLength));
  now.records.reserve(static_cast<size_t>(listed));
  for (long i = 1; i <= listed; ++i) now.records.push_back(indexRecordIn(bytes, i));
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
// instance saved it meanwhile. Only the version the user agreed to keep aside is kept in a
// conflict file before this save replaces it; any other stops the save unwritten (the
// fingerprint is returned for the question). A version that cannot be kept raises, and
// nothing has changed yet.
SavedLetter keepAnotherInstancesVersion(const LibraryContext& context, const std::string& path,
                                        const std::string& title, const SaveRequest& request) {
  SavedLetter outcome;
  LetterBuffer theirs;
  theirs.clear();
  {
    OpenFile file(openLetterFile(path));
    uint64_t now = contentFingerprint(file.file);
    if (now == *request.loadedFingerprint) return outcome;
    if (now != request.theirsToKeep) {
      outcome.written = false;
      outcome.theirFingerprint = now;
      return outcome;
    }
    long count = std::min<long>(letterLineCount(file.file), letterLines);
    for (long i = 1; i <= count; ++i) theirs.line(static_cast<int>(i)) = getRecord(file.file, i);
  }
  errno = 0;
  std::string kept = writeConflictFile(title, theirs, context.kind,
                                       request.keptAt != 0 ? request.keptAt : std::time(nullptr));
  if (kept.empty()) raiseError(errno == 0 ? errMediaError : diskErrorCode(errno));
  std::string shown = title.substr(0, title.find_last_not_of(' ') + 1);
  noteAtExit("\"" + shown + "\" was saved by another user while you edited it; their version is in " + kept);
  noteAtExit("bring it back as a letter of its own with: " + recoverCommand());
  outcome.theirsKeptIn = kept;
  return outcome;
}

// Clears what earlier changes left (temporaries, a deletion to finish). Only the instance
// holding the lock may: another one's temporaries are in use.
void tidyUnderLock(const LibraryContext& context) {
  // An index left as FI2.LET is the list, not a leftover: it is put in place first.
  placeStrandedIndexes();
  removeLeftovers(context.libraryDrive);
  if (programDrivePrefix() != context.libraryDrive) removeLeftovers(programDrivePrefix());
  finishPendingChange();
}

// The counters and the list as they stand under the lock, after the tidying every change
// starts with.
std::pair<LibraryCounters, ListedNow> libraryUnderLock(const LibraryContext& context) {
  tidyUnderLock(context);
  LibraryCounters counters;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  ListedNow now = readListed(context, counters);
  return {counters, std::move(now)};
}

// A deletion of the record that `find` picks from the library as it is under the lock.
template <class Find>
std::string deleteLetter(const LibraryContext& context, Find find) {
  LibraryLock lock;
  auto underLock = libraryUnderLock(context);
  ListedNow& now = underLock.second;
  int record = find(now);
  if (record == 0) raiseError(errFileNotFound);
  int listed = static_cast<int>(now.records.size());
  const std::string stem = now.records[static_cast<size_t>(record - 1)].fileStem;
  std::string path = letterFileName(context, stem);
  // A letter whose file is missing (a save stopped between deleting the old file and writing
  // the new one) goes by its entry alone; something else at the file's name stops the deletion.
  if (entryKind(path) != EntryKind::missing && !fileExists(path)) raiseError(errFileNotFound);

  // The letter's text goes to the wastebasket first, whole and flushed: from here on a kill
  // leaves it listed, in the wastebasket, or both, never neither. A failure stops the deletion.
  const std::string kept = keepInWastebasket(context, now.records[static_cast<size_t>(record - 1)], path);

  // What the steps after the commit point are to do, recorded before it, so that another run
  // can finish them when this one cannot.
  PendingDeletion pending{context.kind, static_cast<int16_t>(listed), static_cast<int16_t>(listed - 1), stem};
  writePending(pending);
  try {
    // The commit point: the index without the letter. Until its rename, nothing has changed.
    replaceFile(context.libraryDrive, temporaryIndexName, indexPath(context), indexRecordLength,
                [&](RecordFile& out) {
                  std::string bytes;
                  for (int i = 1; i <= listed; ++i)
                    if (i != record) bytes += encodeIndexRecord(now.records[static_cast<size_t>(i - 1)]);
                  putAllBytes(out, bytes);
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
  // finished by the next change, which finds the note. A file that another record names too
  // (a damaged index) is that letter's text and stays.
  bool fileStillListed = false;
  for (int i = 1; i <= listed; ++i)
    if (i != record && now.records[static_cast<size_t>(i - 1)].fileStem == stem) fileStillListed = true;
  try {
    finishDeletion(context, pending, fileStillListed ? std::string() : path);
  } catch (const RaisedError&) {
  }
  trimWastebasket();
  return kept;
}

}  // namespace

SavedLetter saveLetterFiles(const LibraryContext& context, const LetterBuffer& letter,
                            int lines, const SaveRequest& request) {
  IndexRecord entry;
  entry.title = textField(request.title, titleLength);
  entry.anchorLine = request.anchorLine;
  // A stem the program could not have written is refused before anything is touched.
  if (!request.newLetter) letterFileName(context, request.loadedStem);

  LibraryLock lock;
  auto underLock = libraryUnderLock(context);
  LibraryCounters& counters = underLock.first;
  ListedNow& now = underLock.second;

  if (!request.newLetter) {
    int record = findLetter(now, request.letterRecord, entry.title, request.loadedStem);
    // The old file must be there: a letter whose file has gone is reported, not recreated.
    std::string path = letterFileName(context, request.loadedStem);
    if (record == 0 || !fileExists(path)) raiseError(errFileNotFound);
    entry.fileStem = request.loadedStem;
    SavedLetter saved;
    if (request.loadedFingerprint) saved = keepAnotherInstancesVersion(context, path, entry.title, request);
    saved.record = record;
    saved.fileStem = request.loadedStem;
    if (!saved.written) return saved;
    // The index record first (only its anchorLine changes, which nothing reads back); the
    // letter file's rename is the commit point.
    replaceIndexRecord(context, record, entry);
    writeLetterFile(context, path, letter, lines, true);
    return saved;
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
  SavedLetter saved;
  saved.record = listed + 1;
  saved.fileStem = entry.fileStem;
  return saved;
}

std::string deleteLetterFiles(const LibraryContext& context, const ListedLetter& letter) {
  return deleteLetter(context, [&](const ListedNow& now) {
    return findLetter(now, letter.record, textField(letter.title, titleLength), letter.fileStem);
  });
}

std::string deleteLetterFiles(const LibraryContext& context, int record) {
  return deleteLetter(context, [&](const ListedNow& now) {
    return record >= 1 && record <= static_cast<int>(now.records.size()) ? record : 0;
  });
}
