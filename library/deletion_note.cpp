// The deletion note LETTERS.FIN: its record, and finishing the deletion it names.
#include "library/deletion_note.h"

#include <algorithm>

#include "library/file_replacement.h"
#include "library/library_records.h"
#include "platform/errors.h"

namespace {
std::string pendingPath() { return programDrivePrefix() + std::string(pendingDeletionName); }
}  // namespace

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
