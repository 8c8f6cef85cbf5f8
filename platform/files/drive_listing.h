#pragma once
// What a drive directory holds now, as the file system itself lists it, for the changes made
// under the library lock. A client of a shared file system (a FUSE client above all) answers
// a lookup by name from its name and attribute caches for a while after another machine
// renamed a new file over that name, so a file opened by name may be the version that was
// replaced, with its old bytes and size; taking a lock refreshes none of that. A directory
// listing is read from the server every time, and every change here writes a new file and
// renames it into place, so a file's inode number names its version. While a change holds the
// lock (currentNamesHeld), each drive directory it touches is listed once, names are looked
// up in that listing, and a file opened by name is used only when it is the file the listing
// names (else it is opened again once the client's cache has lapsed). The listing follows the
// change's own creates, renames and deletions.
//
// The record files (record_file.h) ask the listing; the listing asks nothing of them.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

// Whether two file names are the same name on a drive, which matches names regardless of
// ASCII case, as the PC's drives did.
bool sameFileName(std::string_view a, std::string_view b);

// What the listing says stands at a name.
struct ListedName {
  std::string name;      // as the directory spells it
  uint64_t inode = 0;
  unsigned char type = 0;  // DT_REG, DT_LNK, ... (DT_UNKNOWN where the file system says none)
};

// Held by the library lock: from construction until destruction, lookups on drives go
// through listings taken afresh for this change.
struct CurrentNames {
  CurrentNames();
  ~CurrentNames();
  CurrentNames(const CurrentNames&) = delete;
  CurrentNames& operator=(const CurrentNames&) = delete;
};
bool currentNamesHeld();
// Whether names in `directory` are looked up in its listing: held, and the directory read to
// its end. A directory that could not be (an error of the file system) is asked name by name,
// as when no change holds the lock.
bool namesListed(const std::string& directory);

// The entry of `directory` whose name is `name`, exactly or else regardless of case; nothing
// when the listing holds no such name. Lists the directory when this change has not yet.
// Only while currentNamesHeld().
std::optional<ListedName> listedName(const std::string& directory, std::string_view name);
// Whether the inode numbers of this directory's listing can be compared with those of its
// opened files (false on a file system whose listing gives other numbers than fstat).
bool listedInodesComparable(const std::string& directory);

// The directory a drive letter was found in during this change (nothing when not held, or
// not yet looked for), and the note of it.
std::optional<std::string> heldDriveDirectory(char letter);
void noteDriveDirectory(char letter, const std::string& directory);

// The change's own steps, so the listing stays what the directory holds.
void noteCreated(const std::string& directory, const std::string& name, uint64_t inode);
void noteRenamed(const std::string& directory, const std::string& from, const std::string& to);
void noteRemoved(const std::string& directory, const std::string& name);

// How long a file opened by name may still be a replaced version before the change gives up
// (a shared file system whose caches last longer than this is set up wrongly for sharing).
double& currentNamesPatienceSeconds();  // 10 s

// Test seam: listing number failAt (counting every directory listed from 1) fails with
// failErrno, as a shared drive's server may fail it; -1 never.
struct ListingFaults {
  long failAt = -1;
  int failErrno = 0;
  long listings = 0;
};
ListingFaults& listingFaults();
