// Finding an index left as FI2.LET by a deletion stopped before its rename, and renaming it.
#include "library/stranded_index.h"

#include "library/library_lock.h"
#include "library/library_records.h"
#include "platform/files/errors.h"

namespace {

// The library's letterCount, read without creating misclet.dat.
int countedLetters(const LibraryContext& context) {
  std::string bytes;
  readWholeFile(countersPath(), bytes, 64 * 1024);
  size_t at = static_cast<size_t>(context.kind - 1) * countersRecordLength;
  return decodeCounters(at < bytes.size() ? std::string_view(bytes).substr(at) : "").letterCount;
}

// The library could have left FI2.LET as its index: no index, and letters counted.
bool indexMissingWithLetters(const LibraryContext& context) {
  return entryKind(indexPath(context)) == EntryKind::missing && countedLetters(context) > 0;
}

}  // namespace

std::string strandedIndexPath(const LibraryContext& context) {
  try {
    const std::string temp = context.libraryDrive + std::string(temporaryIndexName);
    if (!indexMissingWithLetters(context) || entryKind(temp) != EntryKind::file) return {};
    std::string bytes;
    constexpr long indexLimit = (INT16_MAX + 1L) * indexRecordLength;
    if (!readWholeFile(temp, bytes, indexLimit + 1) || bytes.size() % indexRecordLength != 0 ||
        bytes.size() > static_cast<size_t>(indexLimit))
      return {};
    const int other = context.kind == standardLibrary ? personalLibrary : standardLibrary;
    const LibraryContext otherContext = libraryContextFor(other, program().config);
    if (otherContext.libraryDrive == context.libraryDrive && indexMissingWithLetters(otherContext)) {
      const long records = static_cast<long>(bytes.size() / indexRecordLength);
      const bool mine = countedLetters(context) == records;
      if (!mine || countedLetters(otherContext) == records) return {};
    }
    return temp;
  } catch (const RaisedError&) {
    return {};  // a drive that is missing holds nothing to put in place
  }
}

void placeStrandedIndexes() {
  for (int kind : {standardLibrary, personalLibrary}) {
    const LibraryContext context = libraryContextFor(kind, program().config);
    const std::string temp = strandedIndexPath(context);
    if (temp.empty()) continue;
    renameFile(temp, indexPath(context));
    syncDrive(indexPath(context));
  }
}

void placeStrandedIndex(const LibraryContext& context) {
  if (strandedIndexPath(context).empty()) return;
  LibraryLock lock;
  placeStrandedIndexes();
}
