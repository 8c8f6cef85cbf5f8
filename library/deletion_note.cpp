// The deletion note LETTERS.FIN: its record, and finishing the deletion it names.
#include "library/deletion_note.h"

#include <algorithm>

#include "library/file_replacement.h"
#include "library/library_records.h"
#include "platform/files/errors.h"

namespace {
std::string pendingPath() { return programDrivePrefix() + std::string(pendingDeletionName); }
}  // namespace

// Bytes 0-1 hold the kind, 2-3 and 4-5 the two counts, and the stem's field starts at 6;
// decodePending reads the same offsets.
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
  // A deletion takes away exactly one letter: counts 5 and 4 pass, as do 1 and 0, but 5 and 3 do
  // not.
  if (d.countBefore < 1 || d.countAfter != d.countBefore - 1) return std::nullopt;
  return d;
}

void writePending(const PendingDeletion& d) {
  // commits stays false, so a failing directory flush is raised, not ignored: the note has to be
  // on disk before the deletion's commit point.
  replaceFile(programDrivePrefix(), pendingTemp, pendingPath(), pendingLength,
              [&](RecordFile& out) { putRecord(out, 1, encodePending(d)); });
}

void removePending() {
  deleteFile(pendingPath());
  syncDrive(pendingPath());
}

// The note goes last, so a run stopped at an earlier step leaves it in place and the steps can be
// repeated.
void finishDeletion(const LibraryContext& context, const PendingDeletion& d, const std::string& path) {
  LibraryCounters counters;
  {
    // Closed at the end of this block, before replaceCounters opens the same file and renames a
    // new one over it.
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  // With counts 5 and 4, a repeated run finds 4 already stored and does not lower it again.
  if (counters.letterCount == d.countBefore) {
    counters.letterCount = d.countAfter;
    replaceCounters(context, counters, true);
  }
  if (!path.empty() && entryKind(path) == EntryKind::file) {
    deleteFile(path);
    syncDrive(path);
  }
  removePending();
}

namespace {
std::string keptNotePath() { return programDrivePrefix() + std::string(keptNoteName); }

// The note moved out of the way, unread by any later change.
void setNoteAside() {
  renameFile(pendingPath(), keptNotePath());
  syncDrive(keptNotePath());
}

int stemNumberOf(std::string_view stem, std::string_view letterStem) {
  int n = 0;
  // Digits 1 and 2 followed by a blank give 12. A stem shorter than letterStem would make substr
  // throw; noteFits calls validStem first.
  for (char c : stem.substr(letterStem.size())) {
    if (c < '0' || c > '9') break;
    n = n * 10 + (c - '0');
  }
  return n;
}
}  // namespace

bool noteFits(const PendingDeletion& d, const LibraryContext& context, std::string_view indexBytes,
              const LibraryCounters& counters) {
  if (!validStem(d.fileStem, context.letterStem)) return false;
  long held = static_cast<long>(indexBytes.size() / indexRecordLength);
  // With countAfter 4 the index must hold 4 whole records; a letterCount of 4 (already lowered) or
  // 5 (not yet) passes, 3 does not.
  if (held != d.countAfter || counters.letterCount < d.countAfter) return false;
  if (stemNumberOf(d.fileStem, context.letterStem) > counters.lastNumber) return false;
  for (long i = 1; i <= held; ++i)
    if (indexRecordIn(indexBytes, i).fileStem == d.fileStem) return false;
  return true;
}

void finishPendingChange() {
  std::string bytes;
  // The limit lies above pendingLength, so an overlong note keeps a wrong length and decodePending
  // refuses it.
  if (!readWholeFile(pendingPath(), bytes, 64)) return;
  std::optional<PendingDeletion> d = decodePending(bytes);
  if (!d) {
    setNoteAside();  // not a note this program wrote whole: nothing in it can be acted on
    return;
  }
  LibraryContext context = libraryContextFor(d->kind, program().config);
  std::string index;
  {
    OpenFile file(openIndex(context));
    index = readIndexRecords(file.file);
  }
  LibraryCounters counters;
  {
    OpenFile file(openCounters());
    counters = readCounters(file.file, context);
  }
  // Before its commit point: the deletion did not happen, and the note goes.
  long before = std::min<long>(d->countBefore, static_cast<long>(index.size() / indexRecordLength));
  // Only the first countBefore records are searched, fewer when the index is shorter. An index
  // holding more is left to noteFits, which refuses the note on its record count.
  for (long i = 1; i <= before; ++i) {
    if (indexRecordIn(index, i).fileStem == d->fileStem) {
      removePending();
      return;
    }
  }
  if (!noteFits(*d, context, index, counters)) {
    setNoteAside();
    return;
  }
  finishDeletion(context, *d, letterFileName(context, d->fileStem));
}
