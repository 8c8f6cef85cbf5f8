// Listings of drive directories read afresh for each change under the library lock.
#include "platform/files/drive_listing.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <map>
#include <memory>
#include <utility>

namespace {

// One directory's listing, by the name it spells.
struct Listing {
  std::map<std::string, ListedName> byName;
  bool inodesComparable = true;
  bool whole = true;  // false when the directory could not be read to its end
};

int held = 0;
std::map<std::string, Listing> listings;
std::map<char, std::string> driveDirectories;
double patience = 10.0;
ListingFaults theFaults;


// Reads the whole directory with getdents64 into a large buffer: a library of thousands of
// letters is listed in a few calls (a FUSE client still answers one page per call).
Listing readListing(const std::string& directory) {
  Listing listing;
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    listing.whole = false;
    return listing;
  }
  struct stat self{};
  bool haveSelf = ::fstat(fd, &self) == 0;
  // Left as allocated, not filled with zeros: only the pages the listing writes become
  // resident, a few for a small directory rather than the whole megabyte.
  constexpr size_t bufferSize = 1 << 20;
  std::unique_ptr<char[]> buffer(new char[bufferSize]);
  int injected = ++theFaults.listings == theFaults.failAt ? theFaults.failErrno : 0;
  for (;;) {
    long got = -1;
    if (injected != 0) errno = std::exchange(injected, 0);
    else got = ::syscall(SYS_getdents64, fd, buffer.get(), bufferSize);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Part of a listing would make the names it lacks read as missing (a letter file taken
      // for a free number and renamed over): the directory is asked name by name instead.
      listing.whole = false;
      listing.byName.clear();
      break;
    }
    if (got == 0) break;
    for (long at = 0; at < got;) {
      struct Entry {
        uint64_t ino;
        int64_t off;
        unsigned short reclen;
        unsigned char type;
        char name[1];
      };
      const auto* e = reinterpret_cast<const Entry*>(buffer.get() + at);
      std::string name(e->name);
      if (name == ".") {
        // A file system whose listing numbers differ from what fstat says cannot have its
        // opened files checked against the listing (their names are still used).
        if (haveSelf && e->ino != self.st_ino) listing.inodesComparable = false;
      } else if (name != "..") {
        listing.byName[name] = ListedName{name, e->ino, e->type};
      }
      at += e->reclen;
    }
  }
  ::close(fd);
  return listing;
}

Listing& listingOf(const std::string& directory) {
  auto it = listings.find(directory);
  if (it == listings.end()) it = listings.emplace(directory, readListing(directory)).first;
  return it->second;
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool sameFileName(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (asciiLower(a[i]) != asciiLower(b[i])) return false;
  return true;
}

ListingFaults& listingFaults() { return theFaults; }

static void forgetAll() {
  listings.clear();
  driveDirectories.clear();
}

CurrentNames::CurrentNames() {
  if (held++ == 0) forgetAll();
}

CurrentNames::~CurrentNames() {
  if (--held == 0) forgetAll();
}

std::optional<std::string> heldDriveDirectory(char letter) {
  if (held == 0) return std::nullopt;
  auto it = driveDirectories.find(letter);
  if (it == driveDirectories.end()) return std::nullopt;
  return it->second;
}

void noteDriveDirectory(char letter, const std::string& directory) {
  if (held > 0) driveDirectories[letter] = directory;
}

bool currentNamesHeld() { return held > 0; }

bool namesListed(const std::string& directory) { return held > 0 && listingOf(directory).whole; }

std::optional<ListedName> listedName(const std::string& directory, std::string_view name) {
  Listing& listing = listingOf(directory);
  auto exact = listing.byName.find(std::string(name));
  if (exact != listing.byName.end()) return exact->second;
  for (const auto& [spelled, entry] : listing.byName)
    if (sameFileName(spelled, name)) return entry;
  return std::nullopt;
}

bool listedInodesComparable(const std::string& directory) { return listingOf(directory).inodesComparable; }

void noteCreated(const std::string& directory, const std::string& name, uint64_t inode) {
  if (held == 0) return;
  listingOf(directory).byName[name] = ListedName{name, inode, DT_REG};
}

void noteRenamed(const std::string& directory, const std::string& from, const std::string& to) {
  if (held == 0) return;
  Listing& listing = listingOf(directory);
  auto it = listing.byName.find(from);
  if (it == listing.byName.end()) return;
  ListedName moved = it->second;
  listing.byName.erase(it);
  moved.name = to;
  listing.byName[to] = moved;
}

void noteRemoved(const std::string& directory, const std::string& name) {
  if (held == 0) return;
  listingOf(directory).byName.erase(name);
}

double& currentNamesPatienceSeconds() { return patience; }
