#include "platform/files/record_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <limits>
#include <memory>
#include <optional>
#include <thread>

#include "platform/files/drive_listing.h"
#include "platform/files/errors.h"

namespace {
FileFaults theFaults;
void (*waitHook)(FileWait) = nullptr;

void beforeFileWait(FileWait kind) {
  if (waitHook) waitHook(kind);
}

// Counts one file operation for the test seam; returns the errno it is to fail with, or 0.
int countOperation() {
  ++theFaults.operations;
  if (theFaults.operations == theFaults.failAt) return theFaults.failErrno;
  return 0;
}

// Called when a counted operation has been done: a crash test may end the process here.
void operationDone() {
  if (theFaults.killAfter >= 0 && theFaults.operations == theFaults.killAfter) std::raise(SIGKILL);
}

char asciiLower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool isDirectory(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A program path split into its drive directory and its file name.
struct HostName {
  std::string directory;  // "A", "a" or "." (the package directory)
  std::string name;       // the file name as the program spells it
};

// Resolves the drive of a program path. On failure sets code (71 for a drive that is not
// ready or not a letter, 53 for a name that is not a plain file name) and returns nothing.
std::optional<HostName> splitPath(std::string_view path, int& code) {
  HostName h{".", std::string(path)};
  if (path.size() >= 2 && path[1] == ':') {
    char letter = path[0];
    if (letter >= 'a' && letter <= 'z') letter = static_cast<char>(letter - 'a' + 'A');
    if (letter < 'A' || letter > 'Z') {
      code = errDiskNotReady;
      return std::nullopt;
    }
    std::string upper(1, letter), lower(1, asciiLower(letter));
    // Under the lock a drive's directory is looked for once per change.
    if (std::optional<std::string> known = heldDriveDirectory(letter)) {
      h.directory = *known;
    } else if (isDirectory(upper)) {
      h.directory = upper;
    } else if (isDirectory(lower)) {
      h.directory = lower;
    } else {
      code = errDiskNotReady;
      return std::nullopt;
    }
    noteDriveDirectory(letter, h.directory);
    h.name = std::string(path.substr(2));
  }
  // No path may leave the drive's directory, nor name the directory itself.
  if (h.name.empty() || h.name == "." || h.name == ".." ||
      h.name.find('/') != std::string::npos || h.name.find('\0') != std::string::npos) {
    code = errFileNotFound;
    return std::nullopt;
  }
  return h;
}

// The Linux path of a file inside its drive: an existing name in any case, else the name
// exactly as given.
std::string findInDrive(const HostName& h) {
  std::string exact = h.directory + "/" + h.name;
  if (namesListed(h.directory)) {
    std::optional<ListedName> listed = listedName(h.directory, h.name);
    return listed ? h.directory + "/" + listed->name : exact;
  }
  struct stat st{};
  if (::lstat(exact.c_str(), &st) == 0) return exact;
  std::string found;
  if (DIR* d = ::opendir(h.directory.c_str())) {
    while (dirent* e = ::readdir(d)) {
      if (sameFileName(e->d_name, h.name)) {
        found = h.directory + "/" + e->d_name;
        break;
      }
    }
    ::closedir(d);
  }
  return found.empty() ? exact : found;
}

std::optional<std::string> resolve(std::string_view path, int& code) {
  std::optional<HostName> h = splitPath(path, code);
  if (!h) return std::nullopt;
  return findInDrive(*h);
}

[[noreturn]] void raiseErrno(int err, Where w) { raiseError(diskErrorCode(err), w); }

// Raises the injected failure of this operation, if the test seam asks for one.
void faultPoint(Where w) {
  if (int err = countOperation()) raiseErrno(err, w);
}

// Byte offset of record n, or raises for a record number no file can hold.
off_t recordOffset(const RecordFile& file, long n, Where w) {
  constexpr int errBadRecordNumber = 63;
  if (file.recordLength <= 0 || n < 1 || n > std::numeric_limits<off_t>::max() / file.recordLength)
    raiseError(errBadRecordNumber, w);
  return static_cast<off_t>(n - 1) * file.recordLength;
}

// A host path split at its last slash: the drive directory and the name in it.
std::pair<std::string, std::string> splitHost(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos) return {".", host};
  return {host.substr(0, slash), host.substr(slash + 1)};
}

// Whether a listed name is a link (asked of the file system where the listing gives no type).
bool isLink(const ListedName& listed, const std::string& host) {
  if (listed.type != DT_UNKNOWN) return listed.type == DT_LNK;
  struct stat st{};
  return ::lstat(host.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
}

// Opens `host` with `flags`. Under the library lock (drive_listing.h) the file opened must be
// the one the directory lists at that name now, or, where the listing holds no such name, a
// file this open creates: a name the client still answers from its cache (another machine
// having replaced or removed the file) is opened again once that lapses. A name the listing
// lacks is created exclusively, so a cached name is never taken for a new file.
int openCurrent(const std::string& host, int flags, Where w, struct stat* opened = nullptr) {
  auto [directory, name] = splitHost(host);
  if (!namesListed(directory)) {
    int fd = ::open(host.c_str(), flags, 0644);
    if (fd >= 0 && opened != nullptr && ::fstat(fd, opened) != 0) opened->st_mode = 0;
    return fd;
  }
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::duration<double>(currentNamesPatienceSeconds());
  for (bool first = true;; first = false) {
    if (!first) {
      if (Clock::now() >= giveUp) raiseError(errMediaError, w);
      beforeFileWait(FileWait::Lock);
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    std::optional<ListedName> listed = listedName(directory, name);
    if (!listed && (flags & O_CREAT) == 0) {
      errno = ENOENT;  // the directory holds no such file: nothing to open
      return -1;
    }
    int how = flags;
    if (!listed && (how & O_CREAT) != 0) how |= O_EXCL;
    int fd = ::open(host.c_str(), how, 0644);
    if (fd < 0) {
      // The listing names a file the client does not find yet, or lacks one the client still
      // finds: a cache that has not lapsed. A link the listing names that leads nowhere is no
      // cache: it stays missing however long the change waits.
      int err = errno;
      if (listed && err == ENOENT && !isLink(*listed, host)) continue;
      if (!listed && (flags & O_EXCL) == 0 && err == EEXIST) continue;
      errno = err;
      return fd;
    }
    struct stat st{};
    if (::fstat(fd, &st) != 0) st.st_mode = 0;  // the caller finds it no plain file
    if (opened != nullptr) *opened = st;
    if (!listed) {
      noteCreated(directory, name, st.st_ino);
      return fd;
    }
    // A link's own inode is not its target's: a link is taken as the client finds it.
    if (st.st_ino == listed->inode || listed->type == DT_LNK || !listedInodesComparable(directory))
      return fd;
    ::close(fd);  // the replaced version of the file
  }
}

// Opens a record file. O_NONBLOCK keeps a FIFO in the file's place from waiting for a
// writer; what was opened is then checked with fstat, so only a plain file is ever read or
// written as records (a FIFO, a device or anything else is 53, as if the file were missing).
RecordFile openWith(std::string_view path, int recordLength, int flags, Where w) {
  std::string host = hostPathOf(path, w);
  faultPoint(w);
  struct stat st{};
  // Never through a link: a record file is created only as a plain file in its drive's
  // directory, and no file elsewhere is opened for writing. A link to an existing plain file
  // is still read (a package may have been put together with links); a write through it
  // raises 70, and a change replaces the link itself with a file of its own.
  int fd = openCurrent(host, flags | O_NONBLOCK | O_NOFOLLOW, w, &st);
  int err = errno;
  if (fd < 0 && err == ELOOP && (flags & O_EXCL) == 0) {
    fd = openCurrent(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC, w, &st);
    if (fd < 0) raiseError(errFileNotFound, w);  // a link that leads nowhere is no file
  }
  if (fd < 0 && (flags & O_EXCL) == 0 && (err == EACCES || err == EROFS || err == EPERM)) {
    // A write-protected file can still be read; writing it raises 70 when it is tried.
    fd = openCurrent(host, O_RDONLY | O_NONBLOCK | O_CLOEXEC, w, &st);
  }
  if (fd < 0) raiseErrno(err, w);
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    raiseError(errFileNotFound, w);
  }
  operationDone();
  return RecordFile{fd, recordLength, host};
}
}  // namespace

FileFaults& fileFaults() { return theFaults; }

void setFileWaitHook(void (*hook)(FileWait kind)) { waitHook = hook; }

int countedFileOperation() { return countOperation(); }

void fileOperationDone() { operationDone(); }

std::string hostPathOf(std::string_view path, Where w) {
  int code = 0;
  std::optional<std::string> host = resolve(path, code);
  if (!host) raiseError(code, w);
  return *host;
}

RecordFile openRecordFile(std::string_view path, int recordLength, Where w) {
  return openWith(path, recordLength, O_RDWR | O_CREAT | O_CLOEXEC, w);
}

RecordFile createNewRecordFile(std::string_view path, int recordLength, Where w) {
  return openWith(path, recordLength, O_RDWR | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, w);
}

std::string getRecord(RecordFile& file, long n, Where w) {
  off_t offset = recordOffset(file, n, w);
  faultPoint(w);
  std::string bytes(static_cast<size_t>(file.recordLength), '\0');
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t got = ::pread(file.fd, bytes.data() + done, bytes.size() - done,
                          offset + static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno, w);
    }
    if (got == 0) break;  // past the end: the rest stays zero bytes
    done += static_cast<size_t>(got);
  }
  operationDone();
  return bytes;
}

void putRecord(RecordFile& file, long n, std::string_view bytes, Where w) {
  off_t offset = recordOffset(file, n, w);
  faultPoint(w);
  std::string record(bytes.substr(0, static_cast<size_t>(file.recordLength)));
  record.resize(static_cast<size_t>(file.recordLength), '\0');
  size_t done = 0;
  while (done < record.size()) {
    ssize_t put = ::pwrite(file.fd, record.data() + done, record.size() - done,
                           offset + static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      // EBADF: the file could only be opened for reading.
      raiseError(errno == EBADF ? errWriteProtected : diskErrorCode(errno), w);
    }
    done += static_cast<size_t>(put);
  }
  operationDone();
}

long fileLength(RecordFile& file, Where w) {
  faultPoint(w);
  struct stat st{};
  if (::fstat(file.fd, &st) != 0) raiseErrno(errno, w);
  operationDone();
  return static_cast<long>(st.st_size);
}

std::string getAllBytes(RecordFile& file, long maxBytes, Where w) {
  faultPoint(w);
  std::string bytes;
  constexpr size_t chunk = 1 << 20;
  // The reads go to a buffer that is not filled first, so that only the pages a read writes
  // become resident: a letter of a few kilobytes costs a few pages, not the whole megabyte.
  std::unique_ptr<char[]> buffer;
  size_t bufferSize = 0;
  while (static_cast<long>(bytes.size()) < maxBytes) {
    size_t done = bytes.size();
    size_t want = std::min(chunk, static_cast<size_t>(maxBytes) - done);
    if (bufferSize < want) {
      buffer.reset(new char[want]);
      bufferSize = want;
    }
    ssize_t got = ::pread(file.fd, buffer.get(), want, static_cast<off_t>(done));
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno, w);
    }
    bytes.append(buffer.get(), static_cast<size_t>(got));
    if (static_cast<size_t>(got) < want) break;  // a short read of a plain file is its end
  }
  operationDone();
  return bytes;
}

void putAllBytes(RecordFile& file, std::string_view bytes, Where w) {
  faultPoint(w);
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t put = ::pwrite(file.fd, bytes.data() + done, bytes.size() - done, static_cast<off_t>(done));
    if (put < 0) {
      if (errno == EINTR) continue;
      raiseError(errno == EBADF ? errWriteProtected : diskErrorCode(errno), w);
    }
    done += static_cast<size_t>(put);
  }
  operationDone();
}

void closeRecordFile(RecordFile& file) {
  if (file.fd >= 0) ::close(file.fd);
  file.fd = -1;
}

int flushToDisk(int fd) {
  beforeFileWait(FileWait::Sync);
  // Some file systems cannot flush a directory (EINVAL); their renames are as safe as they get.
  return ::fsync(fd) != 0 && errno != EINVAL ? errno : 0;
}

namespace {
int lockWaiting(int fd, int operation, double patienceSeconds) {
  beforeFileWait(FileWait::Lock);
  using Clock = std::chrono::steady_clock;
  const auto giveUp = Clock::now() + std::chrono::duration<double>(patienceSeconds);
  for (;;) {
    if (::flock(fd, operation | LOCK_NB) == 0) return 0;
    int err = errno;
    if (err == EINTR) continue;
    if (err != EWOULDBLOCK || Clock::now() >= giveUp) return err;
    // Another instance is saving or deleting: a change takes a few milliseconds.
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
}  // namespace

int lockExclusively(int fd, double patienceSeconds) { return lockWaiting(fd, LOCK_EX, patienceSeconds); }

int lockShared(int fd, double patienceSeconds) { return lockWaiting(fd, LOCK_SH, patienceSeconds); }

void syncRecordFile(RecordFile& file, Where w) {
  faultPoint(w);
  if (int err = flushToDisk(file.fd)) raiseErrno(err, w);
  operationDone();
}

void syncDrive(std::string_view path, Where w) {
  int code = 0;
  std::optional<HostName> h = splitPath(path, code);
  if (!h) raiseError(code, w);
  faultPoint(w);
  int fd = ::open(h->directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) raiseErrno(errno, w);
  int failed = flushToDisk(fd);
  ::close(fd);
  if (failed) raiseErrno(failed, w);
  operationDone();
}

void deleteFile(std::string_view path, Where w) {
  std::string host = hostPathOf(path, w);
  faultPoint(w);
  if (::unlink(host.c_str()) != 0) raiseErrno(errno, w);
  auto [directory, name] = splitHost(host);
  noteRemoved(directory, name);
  operationDone();
}

void renameFile(std::string_view from, std::string_view to, Where w) {
  std::string source = hostPathOf(from, w);
  std::string target = hostPathOf(to, w);
  faultPoint(w);
  if (::rename(source.c_str(), target.c_str()) != 0) raiseErrno(errno, w);
  auto [fromDirectory, fromName] = splitHost(source);
  auto [toDirectory, toName] = splitHost(target);
  if (fromDirectory == toDirectory) noteRenamed(fromDirectory, fromName, toName);
  operationDone();
}

bool readWholeFile(std::string_view path, std::string& out, long maxBytes) {
  out.clear();
  int code = 0;
  std::optional<std::string> host = resolve(path, code);
  if (!host) return false;
  // Without O_NONBLOCK a named pipe in the file's place would wait for a writer forever;
  // only a regular file is read at all.
  int fd = -1;
  struct stat st{};
  try {
    fd = openCurrent(*host, O_RDONLY | O_NONBLOCK | O_CLOEXEC, Where::current(), &st);
  } catch (const RaisedError&) {
    return false;
  }
  if (fd < 0) return false;
  if (!S_ISREG(st.st_mode)) {
    ::close(fd);
    return false;
  }
  char buffer[8192];
  bool ok = true;
  while (static_cast<long>(out.size()) < maxBytes) {
    size_t want = std::min(sizeof buffer, static_cast<size_t>(maxBytes - static_cast<long>(out.size())));
    ssize_t got = ::read(fd, buffer, want);
    if (got < 0) {
      if (errno == EINTR) continue;
      ok = false;
      break;
    }
    if (got == 0) break;
    out.append(buffer, static_cast<size_t>(got));
  }
  ::close(fd);
  if (!ok) out.clear();
  return ok;
}

namespace {
// Under the library lock, what the directory's listing says of a name: missing, or (where it
// gives the type) the kind; nothing where only lstat can tell.
std::optional<EntryKind> listedKind(const std::string& host) {
  auto [directory, name] = splitHost(host);
  if (!namesListed(directory)) return std::nullopt;
  std::optional<ListedName> listed = listedName(directory, name);
  if (!listed) return EntryKind::missing;
  switch (listed->type) {
    case DT_REG: return EntryKind::file;
    case DT_DIR: return EntryKind::directory;
    case DT_FIFO: return EntryKind::fifo;
    case DT_LNK: return EntryKind::link;
    default: return std::nullopt;
  }
}
}  // namespace

EntryKind entryKind(std::string_view path) {
  int code = 0;
  std::optional<std::string> host = resolve(path, code);
  if (!host) return EntryKind::missing;
  if (std::optional<EntryKind> listed = listedKind(*host)) return *listed;
  struct stat st{};
  if (::lstat(host->c_str(), &st) != 0) return EntryKind::missing;
  if (S_ISREG(st.st_mode)) return EntryKind::file;
  if (S_ISDIR(st.st_mode)) return EntryKind::directory;
  if (S_ISFIFO(st.st_mode)) return EntryKind::fifo;
  if (S_ISLNK(st.st_mode)) return EntryKind::link;
  return EntryKind::other;
}

bool nameTaken(std::string_view path) { return entryKind(path) != EntryKind::missing; }

std::string linkTarget(std::string_view path) {
  int code = 0;
  std::optional<std::string> host = resolve(path, code);
  if (!host) return {};
  char target[4096];
  ssize_t n = ::readlink(host->c_str(), target, sizeof target - 1);
  return n < 0 ? std::string() : std::string(target, static_cast<size_t>(n));
}

uint64_t bytesFingerprint(std::string_view bytes) {
  uint64_t hash = 14695981039346656037ull;
  for (const char c : bytes) {
    hash ^= static_cast<uint8_t>(c);
    hash *= 1099511628211ull;
  }
  hash ^= static_cast<uint64_t>(bytes.size());
  hash *= 1099511628211ull;
  return hash;
}

uint64_t contentFingerprint(RecordFile& file, Where w) {
  faultPoint(w);
  // FNV-1a over every byte, then the length: two contents that differ anywhere differ here too,
  // but for a chance of one in 2^64.
  uint64_t hash = 14695981039346656037ull;
  char buffer[8192];
  off_t offset = 0;
  for (;;) {
    ssize_t got = ::pread(file.fd, buffer, sizeof buffer, offset);
    if (got < 0) {
      if (errno == EINTR) continue;
      raiseErrno(errno, w);
    }
    if (got == 0) break;
    for (ssize_t i = 0; i < got; ++i) {
      hash ^= static_cast<uint8_t>(buffer[i]);
      hash *= 1099511628211ull;
    }
    offset += got;
  }
  hash ^= static_cast<uint64_t>(offset);
  hash *= 1099511628211ull;
  operationDone();
  return hash;
}

bool fileExists(std::string_view path) {
  int code = 0;
  std::optional<std::string> host = resolve(path, code);
  if (!host) return false;
  std::optional<EntryKind> listed = listedKind(*host);
  if (listed == EntryKind::missing) return false;
  if (listed == EntryKind::file) return true;
  struct stat st{};
  return ::stat(host->c_str(), &st) == 0 && !S_ISDIR(st.st_mode);
}

std::string textField(std::string_view text, size_t width) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  return field;
}

int16_t getInt16(std::string_view record, size_t offset) {
  if (offset + 2 > record.size()) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint8_t>(record[offset]) |
                                                    (static_cast<uint8_t>(record[offset + 1]) << 8)));
}

void setInt16(std::string& record, size_t offset, int16_t value) {
  if (offset + 2 > record.size()) record.resize(offset + 2, '\0');
  auto bits = static_cast<uint16_t>(value);
  record[offset] = static_cast<char>(bits & 0xFF);
  record[offset + 1] = static_cast<char>(bits >> 8);
}
