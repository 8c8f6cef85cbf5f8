#pragma once
// Saves and deletions of letters: the order each writes the library's files in, its one
// commit point, and the lock it holds while it reads the library afresh.
#include <cstdint>
#include <ctime>
#include <optional>
#include <string>

#include "app/program.h"
#include "library/library_records.h"

// A save: the letter's lines, its title and anchor line; for a loaded letter its record and
// stem, for a new letter neither.
struct SaveRequest {
  bool newLetter = false;
  int letterRecord = 0;
  std::string loadedStem;
  std::string title;
  int16_t anchorLine = 0;
  // The contentFingerprint of the letter file as it was loaded, when known: a file that
  // differs under the lock was saved by another instance meanwhile.
  std::optional<uint64_t> loadedFingerprint;
  // The contentFingerprint of that other version once the user has agreed to keep it aside
  // in a conflict file, and the time the file is named after.
  std::optional<uint64_t> theirsToKeep;
  std::time_t keptAt = 0;
};

// Where a saved letter now stands in its library.
struct SavedLetter {
  int record = 0;
  std::string fileStem;
  // False when nothing was written: the letter file holds a version another instance saved
  // that is neither the one loaded nor theirsToKeep; theirFingerprint is its fingerprint.
  bool written = true;
  uint64_t theirFingerprint = 0;
  std::string theirsKeptIn;  // the conflict file their version was kept in, or empty
};

// Saves and deletions hold the lock of library_lock.h and read the counters and the index
// afresh under it, since another instance of the program may have changed them since this
// one last looked. A letter is known by its title and stem (unique in its library, and never
// changed by a save); its record number is only where it stood when it was read.

// Writes the letter: every file is written to a temporary, flushed and renamed into place,
// and each save has one commit point. A loaded letter is found again by its title and
// loadedStem (when it is gone, deleted meanwhile, 53 and nothing changes); its index record is
// rewritten first, and the rename of its letter file is the commit point. When another
// instance saved the letter after this one loaded it, that version is first kept in a conflict
// file (editor/recovery.h), but only when it is the version of theirsToKeep: any other is left
// as it is and the save returns unwritten, so that the user can be asked with no lock held;
// when it cannot be kept, the save is refused. A new letter is
// written in the order letter file, index record, counters, the counters' rename being its
// commit point; it takes the place after the last letter listed now and the next number whose
// file does not exist and that no listed letter holds. A new letter whose title another
// instance has given a letter meanwhile raises 53. A failure raised means the library lists
// what it listed before; after the commit point nothing is raised.
SavedLetter saveLetterFiles(const LibraryContext& context, const LetterBuffer& letter,
                            int lines, const SaveRequest& request);

// A letter as a screen showed it: its record then, and the title and stem that name it.
struct ListedLetter {
  int record = 0;
  std::string title;
  std::string fileStem;
};
// Removes the letter's index record and its file: the index is rewritten through FI2.LET (the
// commit point), then the counters, and the letter file goes last. A letter no longer listed
// raises 53 and changes nothing. Once the index is renamed the deletion has happened and
// nothing is raised: steps that fail after it are recorded in LETTERS.FIN and finished by the
// next change under the lock. Before the commit point the letter's text goes to the
// wastebasket (library/wastebasket.h); returns that file's path, empty when the letter had no
// text to keep (its file missing, or blank).
std::string deleteLetterFiles(const LibraryContext& context, const ListedLetter& letter);
// Removes the letter that index record `record` names at the moment of the deletion.
std::string deleteLetterFiles(const LibraryContext& context, int record);
