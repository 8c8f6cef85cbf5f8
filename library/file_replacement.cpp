// Putting new content in place of one of the library's files through a temporary and a rename.
#include "library/file_replacement.h"

#include "platform/errors.h"

namespace {
long wholeRecordsUpTo(long length, int recordLength) {
  return (length + recordLength - 1) / recordLength;
}
}  // namespace

void removeIfPresent(const std::string& path) {
  if (fileExists(path)) deleteFile(path);
}

void removeLeftovers(const std::string& drive) {
  for (std::string_view name : temporaryNames) removeIfPresent(drive + std::string(name));
}

void replaceFile(const std::string& drive, std::string_view tempName, const std::string& target,
                 int recordLength, const std::function<void(RecordFile&)>& fill, bool commits) {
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

void replaceCounters(const LibraryContext& context, const LibraryCounters& counters,
                     bool commits) {
  replaceFile(programDrivePrefix(), countersTemp, countersPath(), countersRecordLength,
              [&](RecordFile& out) {
                OpenFile file(openCounters());
                long held = wholeRecordsUpTo(fileLength(file.file), countersRecordLength);
                for (long i = 1; i <= held; ++i)
                  if (i != context.kind) putRecord(out, i, getRecord(file.file, i));
                putRecord(out, context.kind, encodeCounters(counters));
              }, commits);
}
