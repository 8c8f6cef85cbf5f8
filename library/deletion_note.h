#pragma once
// The deletion note LETTERS.FIN: what a deletion past its commit point still has to do,
// written before the commit point and acted on by the next change under the lock.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "app/program.h"
#include "library/library_records.h"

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

std::string encodePending(const PendingDeletion& d);
std::optional<PendingDeletion> decodePending(std::string_view bytes);
void writePending(const PendingDeletion& d);
void removePending();

// The steps after a deletion's commit point: the counters brought in line with the index
// (only when they still hold the count the deletion read), the deleted letter's file removed
// (none when path is empty), the note removed. Nothing here may be reported as a failure of that deletion.
void finishDeletion(const LibraryContext& context, const PendingDeletion& d, const std::string& path);

// Finishes a deletion that an earlier run (killed, or failing after the commit point) left
// part-done. Its index rename happened when no record the index held then names the deleted
// letter's stem any more; when a record still does, the deletion did not happen and the note
// is only removed. A note that fits neither is set aside as KEPT.FIN (which --check reports)
// and nothing else is done. Runs under the lock.
void finishPendingChange();

// Whether a note is one of this library's own deletions past its commit point, as the library
// stands (the index bytes and counters read now): the index holds exactly the records the
// deletion left (countAfter), none of them names the note's stem, the counters still count at
// least those, and the stem is a letter file name of the library with a number already given.
// A note that does not fit (damaged, or planted by anyone who can write into a shared package)
// is never acted on: acting on it would delete a letter file and lower the counters.
bool noteFits(const PendingDeletion& d, const LibraryContext& context, std::string_view indexBytes,
              const LibraryCounters& counters);
