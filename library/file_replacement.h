#pragma once
// Putting new content in place of one of the library's files: written to a temporary on the
// same drive, flushed and renamed over it, so a reader finds the old file or the new one whole.
// The changes (library_changes.cpp) and the deletion note (deletion_note.cpp) write through it.
#include <functional>
#include <string>
#include <string_view>

#include "app/program.h"
#include "library/library_records.h"

void removeIfPresent(const std::string& path);
// Temporaries a save or deletion killed part-way may have left on a drive.
void removeLeftovers(const std::string& drive);

// Puts new content in place of `target`: it is written to a new temporary file on the same
// drive, flushed, and renamed over the target, so a reader finds either the old file or the
// new one whole. A temporary whose writing failed is removed again where that still works.
// When the rename is the change's commit point (`commits`), the change has happened once it
// is done: a failing flush of the directory after it is not a failure of the change (the next
// change flushes the directory again).
void replaceFile(const std::string& drive, std::string_view tempName, const std::string& target,
                 int recordLength, const std::function<void(RecordFile&)>& fill,
                 bool commits = false);

void writeLetterFile(const LibraryContext& context, const std::string& path,
                     const LetterBuffer& letter, int lines, bool commits);
// The index with record `record` set to `entry` and every other byte as it was.
void replaceIndexRecord(const LibraryContext& context, int record, const IndexRecord& entry);
// misclet.dat with the context's record set to `counters` and the other library's as it was.
void replaceCounters(const LibraryContext& context, const LibraryCounters& counters,
                     bool commits = false);
