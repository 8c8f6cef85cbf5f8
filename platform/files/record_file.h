#pragma once
// Random-access files of fixed-length records, named by a drive prefix and a file name
// ("A:misclet.dat"; no prefix means the package directory). Drive X is the directory X
// (or x) in the package directory; inside a drive, names are matched without regard to case,
// and a file that must be created gets the name exactly as given.
#include <cstdint>
#include <source_location>
#include <string>
#include <string_view>

using Where = std::source_location;

// An open record file.
struct RecordFile {
  int fd = -1;
  int recordLength = 0;
  std::string hostPath;  // where it is in the Linux file system
};

// Opens for reading and writing, creating the file when it is missing. Anything but a plain
// file at the name (a directory, a FIFO, a device) raises 53. A link is never written or
// created through: a link to an existing plain file opens it for reading only, and a link
// that leads nowhere raises 53.
RecordFile openRecordFile(std::string_view path, int recordLength, Where w = Where::current());
// Record n (from 1), exactly recordLength bytes; what the file does not hold reads as zero bytes.
std::string getRecord(RecordFile& file, long n, Where w = Where::current());
// Writes record n (padded with zero bytes or cut to the record length), extending the file.
void putRecord(RecordFile& file, long n, std::string_view bytes, Where w = Where::current());
long fileLength(RecordFile& file, Where w = Where::current());
// The whole content of an open file, at most maxBytes, in as few reads as the file system
// allows: a file read whole is one call per megabyte where a record at a time is one per
// record (on a shared drive each call is a round trip to the server). The length is what the
// reads find, not a size the file system may have cached.
std::string getAllBytes(RecordFile& file, long maxBytes, Where w = Where::current());
// Writes `bytes` from the start of the file, in one call where the file system takes it whole.
void putAllBytes(RecordFile& file, std::string_view bytes, Where w = Where::current());
void closeRecordFile(RecordFile& file);
void deleteFile(std::string_view path, Where w = Where::current());
void renameFile(std::string_view from, std::string_view to, Where w = Where::current());

// Opens an existing file for reading only; false when it is missing or unreadable (raises nothing).
bool readWholeFile(std::string_view path, std::string& out, long maxBytes);
bool fileExists(std::string_view path);
// True when anything at all stands at the name: a file, a directory, a FIFO, a link (also one
// that leads nowhere). A name that is taken is never given to a new file.
bool nameTaken(std::string_view path);
// What stands at a name, without following a link.
enum class EntryKind { missing, file, directory, fifo, link, other };
EntryKind entryKind(std::string_view path);
std::string linkTarget(std::string_view path);  // where a link leads; empty for no link

// A fingerprint of the whole content of an open file: equal for equal bytes, different (but
// for a chance of 1 in 2^64) when any byte or the length differs.
uint64_t contentFingerprint(RecordFile& file, Where w = Where::current());
// contentFingerprint of a file that holds these bytes, from the bytes in memory.
uint64_t bytesFingerprint(std::string_view bytes);

// Safe replacement: a new file created exclusively (O_EXCL, mode 0644, never through a link),
// flushed, then renamed over the old name, with the drive's directory flushed after.
RecordFile createNewRecordFile(std::string_view path, int recordLength, Where w = Where::current());
void syncRecordFile(RecordFile& file, Where w = Where::current());
void syncDrive(std::string_view path, Where w = Where::current());  // flush the directory holding path

// The waits of the file system. Each begins with the wait hook, which the program sets at
// start-up to show the pending frame, so that a message drawn before the wait is on the
// terminal while it lasts. These services know no screen: without a hook they just wait.
enum class FileWait { Lock, Sync };
void setFileWaitHook(void (*hook)(FileWait kind));  // nullptr: none
// Flushes an open file (or directory) to the disk: 0, or the errno of fsync (EINVAL, a file
// system that cannot, is 0). Raises nothing.
int flushToDisk(int fd);
// An exclusive lock (flock) on an open file, waiting while another process holds it, up to
// patienceSeconds: 0 once it is held, else the errno (EWOULDBLOCK: still held elsewhere after
// the patience; ENOLCK, EOPNOTSUPP or ENOSYS: the file system has no locks). Raises nothing.
int lockExclusively(int fd, double patienceSeconds);
// The same for a shared lock, which only exclusive holders keep waiting.
int lockShared(int fd, double patienceSeconds);

// The Linux path for a program path. A missing drive directory, or a drive letter that is not
// A-Z, raises 71. An existing file is found whatever the case of its name.
std::string hostPathOf(std::string_view path, Where w = Where::current());

// Record field helpers: text left-aligned and blank-padded or cut; 16-bit little-endian integers.
std::string textField(std::string_view text, size_t width);
int16_t getInt16(std::string_view record, size_t offset);
void setInt16(std::string& record, size_t offset, int16_t value);

// Test seam: the file operation numbered failAt (counting every open, get, put, length,
// delete, rename, create and sync from 1, a whole read or write as one) fails with failErrno; -1 never.
// With killAfter set, the process kills itself with SIGKILL right after operation number
// killAfter has been done (crash tests run the real code in a child process).
// Listings of drive directories have a seam of their own (listingFaults() in drive_listing.h).
struct FileFaults {
  long failAt = -1;
  int failErrno = 0;
  long killAfter = -1;
  long operations = 0;
};
FileFaults& fileFaults();
// The same seam for a file operation made outside these services (a kept letter moved aside):
// counts it and gives the errno it is to fail with (0 to go on); fileOperationDone after it.
int countedFileOperation();
void fileOperationDone();
