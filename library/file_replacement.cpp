// Putting new content in place of one of the library's files through a temporary and a rename.
#include "library/file_replacement.h"

#include <algorithm>

#include "platform/files/errors.h"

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
  std::string bytes;
  bytes.reserve(static_cast<size_t>(lines) * lineLength);
  for (int i = 1; i <= lines; ++i) {
    std::string line = letter.line(i);
    line.resize(lineLength, '\0');  // as putRecord pads a record
    bytes += line;
  }
  replaceFile(context.libraryDrive, letterTemp, path, lineLength,
              [&](RecordFile& out) { putAllBytes(out, bytes); }, commits);
}

void replaceIndexRecord(const LibraryContext& context, int record, const IndexRecord& entry) {
  replaceFile(context.libraryDrive, savedIndexTemp, indexPath(context), indexRecordLength,
              [&](RecordFile& out) {
                std::string bytes;
                {
                  OpenFile index(openIndex(context));
                  // Whole records only: a half record at the end (a damaged or foreign file)
                  // is left out rather than made a record of zero bytes that names no letter.
                  bytes = readIndexRecords(index.file);
                }
                size_t at = static_cast<size_t>(record - 1) * indexRecordLength;
                if (bytes.size() < at + indexRecordLength) bytes.resize(at + indexRecordLength, '\0');
                bytes.replace(at, indexRecordLength, encodeIndexRecord(entry));
                putAllBytes(out, bytes);
              });
}

void replaceCounters(const LibraryContext& context, const LibraryCounters& counters,
                     bool commits) {
  replaceFile(programDrivePrefix(), countersTemp, countersPath(), countersRecordLength,
              [&](RecordFile& out) {
                std::string bytes;
                {
                  OpenFile file(openCounters());
                  bytes = getAllBytes(file.file, 64 * 1024);
                }
                // A part record at the end is written whole, its missing bytes zero.
                long held = std::max<long>(wholeRecordsUpTo(static_cast<long>(bytes.size()), countersRecordLength),
                                           context.kind);
                bytes.resize(static_cast<size_t>(held) * countersRecordLength, '\0');
                bytes.replace(static_cast<size_t>(context.kind - 1) * countersRecordLength,
                              countersRecordLength, encodeCounters(counters));
                putAllBytes(out, bytes);
              }, commits);
}
