#pragma once
// The lock that lets several instances of the program change the libraries of one package
// without harm: an exclusive advisory lock (flock) on LETTERS.LCK in the program drive's
// directory, the directory of misclet.dat that every instance of the package shares. Every
// save and deletion holds it from before it reads the counters and the index until after its
// last rename, so two changes never interleave.
#include <string_view>

#include "platform/files/drive_listing.h"
#include "platform/files/record_file.h"

constexpr std::string_view lockFileName = "LETTERS.LCK";

// How long a change waits for another instance to finish before it gives up with 72.
double& lockPatienceSeconds();  // 10 s; tests shorten it

// The lock, held from construction to destruction. The lock file is created empty when it is
// missing and never deleted. A lock still held by another instance after the patience raises
// 72: the box asks to try again, and nothing has changed yet. A drive whose file system has no
// locks (ENOLCK, EOPNOTSUPP) is changed unlocked, as before locks existed.
struct LibraryLock {
  explicit LibraryLock(Where w = Where::current());
  ~LibraryLock();
  LibraryLock(const LibraryLock&) = delete;
  LibraryLock& operator=(const LibraryLock&) = delete;
  int fd = -1;
  // While the lock is held, what the change reads is what the drives hold now, whatever the
  // file system's client caches (drive_listing.h): another machine may have changed any file
  // a moment before the lock came free.
  CurrentNames names;
};
