#include "library/import_export.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "app/program.h"
#include "library/import_title.h"
#include "library/letter_text.h"
#include "library/library_files.h"
#include "platform/files/drive_listing.h"
#include "library/library_lock.h"
#include "platform/text/codepage.h"
#include "library/stranded_index.h"
#include "platform/files/errors.h"
#include "platform/text/printable_text.h"

namespace {

const char* libraryName(int kind) { return kind == standardLibrary ? "standard" : "personal"; }

LibraryContext contextOf(int kind) { return libraryContextFor(kind, program().config); }

std::string trimmed(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

// Bytes of the PC character set as UTF-8 (byte 0 shows as a blank).
std::string shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) {
    auto b = static_cast<uint8_t>(c);
    appendUtf8(out, b == 0 ? U' ' : cp437Unicode[b]);
  }
  return out;
}

std::string stemName(std::string_view stem) { return trimmed(stem); }

// What a reader says when another instance kept the library's lock past the patience: nothing
// was read.
int lockedOut(std::FILE* err) {
  std::fprintf(err, "letters: another instance holds the library's lock; try again\n");
  return exitTransferRefused;
}

// A shared hold on LETTERS.LCK while a library is read, so that no save or deletion is half
// done in between two of the files read. The file is only opened when it exists and only for
// reading: reading a package changes nothing in it. Without the file no instance has ever
// changed a library of this package, or one is creating it now; either way the reads go on.
struct ReadingHold {
  int fd = -1;
  bool held = true;  // false: another instance kept the lock past the patience
  // What is read under the hold is what the drives hold now (drive_listing.h).
  CurrentNames names;
  ReadingHold() {
    std::string path;
    try {
      path = hostPathOf(std::string(1, program().config.programDrive) + ":" + std::string(lockFileName));
    } catch (const RaisedError&) {
      return;
    }
    fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
    // A shared drive's client may still take the file for missing a moment after another
    // machine's first change created it: when the directory's listing holds it, it is opened
    // once the client's memory of it has lapsed, so that the hold is really taken.
    if (fd < 0 && errno == ENOENT) {
      const size_t slash = path.rfind('/');
      const std::string directory = slash == std::string::npos ? "." : path.substr(0, slash);
      const auto until = std::chrono::steady_clock::now() +
                         std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                             std::chrono::duration<double>(currentNamesPatienceSeconds()));
      if (listedName(directory, lockFileName))
        while (fd < 0 && errno == ENOENT && std::chrono::steady_clock::now() < until) {
          std::this_thread::sleep_for(std::chrono::milliseconds(50));
          fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
        }
    }
    if (fd < 0) return;
    // A file system without locks is read unlocked.
    if (lockShared(fd, lockPatienceSeconds()) == EWOULDBLOCK) held = false;
  }
  ~ReadingHold() {
    if (fd >= 0) ::close(fd);
  }
  ReadingHold(const ReadingHold&) = delete;
  ReadingHold& operator=(const ReadingHold&) = delete;
};

}  // namespace

bool readUnderSharedHold(const std::function<void()>& read) {
  ReadingHold hold;
  if (!hold.held) return false;
  read();
  return true;
}

namespace {

// Reads one of a library's files without creating it: empty when it was read into `bytes` or
// is missing (`missing` set), else why it cannot be read, naming it.
std::string readLibraryFile(const std::string& path, std::string& bytes, long limit, bool& missing) {
  missing = false;
  bytes.clear();
  std::string host;
  try {
    host = hostPathOf(path);
  } catch (const RaisedError&) {
    return "its drive " + path.substr(0, 2) + " is missing (there is no directory " + path.substr(0, 1) +
           " in the package directory)";
  }
  const EntryKind kind = entryKind(path);
  if (kind == EntryKind::missing) {
    missing = true;
    return {};
  }
  if (readWholeFile(path, bytes, limit)) return {};
  const std::string named = printableText(host);
  if (kind == EntryKind::directory) return named + " is a directory, not a file";
  if (kind == EntryKind::file) return named + " cannot be read (no permission to read it)";
  return named + " is not a plain file";
}

// What a library lists, read without creating or changing any file: its letters, or why the
// library cannot be read (its drive, the counters or the index missing or no readable file).
struct Listed {
  std::vector<IndexRecord> records;
  std::string unreadable;  // empty when the library was read
};

Listed listedRecords(const LibraryContext& context) {
  Listed listed;
  std::string countersBytes, index;
  bool missing = false;
  // The library's drive first: a drive that is gone (an unmounted share) hides every letter.
  listed.unreadable = readLibraryFile(indexPath(context), index, 0, missing);
  if (listed.unreadable.empty())
    listed.unreadable = readLibraryFile(countersPath(), countersBytes, 64 * 1024, missing);
  if (!listed.unreadable.empty()) return listed;
  size_t at = static_cast<size_t>(context.kind - 1) * countersRecordLength;
  LibraryCounters counters =
      decodeCounters(at < countersBytes.size() ? std::string_view(countersBytes).substr(at) : "");
  if (counters.letterCount <= 0) return listed;
  // An index left as FI2.LET by a deletion stopped before its rename is the list.
  std::string path = strandedIndexPath(context);
  if (path.empty()) path = indexPath(context);
  listed.unreadable =
      readLibraryFile(path, index, static_cast<long>(counters.letterCount) * indexRecordLength, missing);
  if (!listed.unreadable.empty()) return listed;
  if (missing) {
    listed.unreadable = printableText(hostPathOf(path)) + " is missing, yet " + printableText(hostPathOf(countersPath())) +
                        " counts " + std::to_string(counters.letterCount) + " letters";
    return listed;
  }
  long count = std::min<long>(counters.letterCount, static_cast<long>(index.size() / indexRecordLength));
  for (long i = 0; i < count; ++i)
    listed.records.push_back(decodeIndexRecord(
        std::string_view(index).substr(static_cast<size_t>(i) * indexRecordLength, indexRecordLength)));
  return listed;
}

// Says that a library cannot be read.
void sayUnreadable(std::FILE* err, int kind, const Listed& listed) {
  std::fprintf(err, "letters: the %s library cannot be read: %s\n", libraryName(kind), listed.unreadable.c_str());
}

// A letter file's lines as loading reads them: records of 73 bytes, a trailing part of at
// least half a record counting as one more (its missing bytes read as byte 0), at most 150.
struct StoredLines {
  bool read = false;
  long records = 0;  // what the file holds, also past 150
  LetterBuffer letter;
};

StoredLines readStoredLetter(const LibraryContext& context, const IndexRecord& entry) {
  StoredLines s;
  std::string path;
  try {
    path = letterFileName(context, entry.fileStem);
  } catch (const RaisedError&) {
    return s;
  }
  std::string bytes;
  if (!readWholeFile(path, bytes, (letterLines + 1L) * lineLength * 2)) return s;
  s.read = true;
  s.records = (static_cast<long>(bytes.size()) + lineLength / 2) / lineLength;
  for (long i = 1; i <= std::min<long>(s.records, letterLines); ++i) {
    std::string line = bytes.substr(std::min(bytes.size(), static_cast<size_t>(i - 1) * lineLength), lineLength);
    line.resize(lineLength, '\0');
    s.letter.line(static_cast<int>(i)) = line;
  }
  return s;
}

bool selected(const std::vector<std::string>& selectors, const IndexRecord& entry,
              std::vector<bool>& used) {
  if (selectors.empty()) return true;
  bool any = false;
  const std::string title = trimmed(entry.title);
  const std::string stem = stemName(entry.fileStem);
  for (size_t i = 0; i < selectors.size(); ++i) {
    // A name matches in capitals, as titles are stored; one the character set cannot hold, or
    // longer than a title, matches nothing.
    std::optional<std::string> asTitle = titleFromUtf8(selectors[i]);
    if (!asTitle || asTitle->size() > static_cast<size_t>(titleLength)) continue;
    const std::string upper = trimmed(storedTitle(*asTitle));
    if (upper == title || upper == stem) {
      used[i] = true;
      any = true;
    }
  }
  return any;
}

// Writes `text` to `path` whole: a new temporary beside it, flushed, renamed over the name.
bool writeWhole(const std::filesystem::path& path, const std::string& text, std::string& why) {
  std::filesystem::path temp = path;
  temp += ".tmp-" + std::to_string(::getpid());
  int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  std::string_view rest = text;
  bool ok = true;
  while (ok && !rest.empty()) {
    ssize_t n = ::write(fd, rest.data(), rest.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) ok = false;
    else rest.remove_prefix(static_cast<size_t>(n));
  }
  int err = ok ? 0 : errno;
  if (ok && (err = flushToDisk(fd)) != 0) ok = false;
  if (::close(fd) != 0 && ok && errno != EINTR) {
    ok = false;
    err = errno;
  }
  if (ok && ::rename(temp.c_str(), path.c_str()) != 0) {
    ok = false;
    err = errno;
  }
  if (!ok) {
    ::unlink(temp.c_str());
    why = std::strerror(err);
  }
  return ok;
}

// A name of the form a letter's stem has: STND or PERS and digits.
bool isLetterStem(std::string_view stem) {
  if (stem.size() < 5 || (!stem.starts_with("STND") && !stem.starts_with("PERS"))) return false;
  return std::all_of(stem.begin() + 4, stem.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Removes the temporaries a killed export left in `directory`: STEM.txt.tmp-PID files (as
// writeWhole names them) of a process that no longer runs. Another export that runs now keeps
// its own.
void removeKilledExportsTemporaries(const std::filesystem::path& directory) {
  namespace fs = std::filesystem;
  constexpr std::string_view marker = ".txt.tmp-";
  std::error_code ec;
  for (fs::directory_iterator it(directory, ec), end; !ec && it != end; it.increment(ec)) {
    const std::string name = it->path().filename().string();
    const size_t at = name.rfind(marker);
    if (at == std::string::npos || !isLetterStem(std::string_view(name).substr(0, at))) continue;
    const std::string digits = name.substr(at + marker.size());
    if (digits.empty() || digits.size() > 9 ||
        !std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; }))
      continue;
    const pid_t pid = static_cast<pid_t>(std::stol(digits));
    if (pid == ::getpid() || pid <= 0 || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    std::error_code kindError;
    if (!fs::is_regular_file(it->symlink_status(kindError))) continue;
    std::error_code removeError;
    fs::remove(it->path(), removeError);
  }
}

// A letter to import: the letter, its anchor line, and its title when the file gives one.
struct Incoming {
  LetterBuffer letter;
  int lines = 0;
  int16_t anchorLine = 0;
  std::optional<std::string> title;
  std::optional<TitleSource> titleFrom;  // where a text's title is to come from
  int replaced = 0;  // characters taken as their plain equivalents
  std::vector<TextReplacement> firstReplacements;
};

struct Refusal {
  std::string where;  // "line 3, column 5: " or empty
  std::string message;
};

// A name of the form a library's letter files have: STND or PERS, digits, ".LET".
bool looksLikeLetterFile(const std::string& path) {
  std::string name = std::filesystem::path(path).filename().string();
  for (char& c : name)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  if (name.size() < 9 || !name.ends_with(".LET")) return false;
  if (!name.starts_with("STND") && !name.starts_with("PERS")) return false;
  std::string digits = name.substr(4, name.size() - 8);
  return !digits.empty() && std::all_of(digits.begin(), digits.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Reads the file to import: only a regular file, and only as much as a letter can take.
bool readImportFile(const std::string& path, std::string& bytes, Refusal& refusal) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    refusal.message = std::string("cannot be read: ") + std::strerror(errno);
    return false;
  }
  struct stat st{};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    refusal.message = S_ISDIR(st.st_mode) ? "is a directory, not a letter"
                                          : "is not a regular file (a FIFO, a device or a socket)";
    ::close(fd);
    return false;
  }
  bytes.clear();
  char buffer[8192];
  for (;;) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      refusal.message = std::string("cannot be read: ") + std::strerror(errno);
      ::close(fd);
      return false;
    }
    if (got == 0) break;
    bytes.append(buffer, static_cast<size_t>(got));
    if (static_cast<long>(bytes.size()) > importSizeLimit) {
      refusal.message = "is too large to be a letter (over " + std::to_string(importSizeLimit) + " bytes)";
      ::close(fd);
      return false;
    }
  }
  ::close(fd);
  return true;
}

bool letterFromFile(const std::string& path, bool strict, bool titled, Incoming& in, Refusal& refusal) {
  std::string bytes;
  if (!readImportFile(path, bytes, refusal)) return false;
  if (looksLikeLetterFile(path)) {
    // A letter file of a library: its records, exactly as they are.
    if (bytes.size() % lineLength != 0) {
      refusal.message = "is not whole 73-byte lines, so it is no letter file";
      return false;
    }
    long records = static_cast<long>(bytes.size()) / lineLength;
    if (records > letterLines) {
      refusal.message = "holds " + std::to_string(records) + " lines, and a letter holds at most 150";
      return false;
    }
    for (int i = 1; i <= records; ++i)
      in.letter.line(i) = bytes.substr(static_cast<size_t>(i - 1) * lineLength, lineLength);
    in.lines = storedLineCount(in.letter);
    in.anchorLine = firstAnchorLine(in.letter);
    if (titled) in.titleFrom = TitleSource::option;
    return true;
  }
  TextReadingRules rules;
  rules.plainEquivalents = !strict;
  rules.plainParagraphs = true;
  // A plain text keeps every line as the letter's text, unless no --title is given and its
  // first line stands as a title above an empty one: read as a text form with an empty title.
  int added = 0;
  in.titleFrom = titled ? TitleSource::option : TitleSource::firstLine;
  if (isPlainText(bytes) && (titled || !firstLineIsTitle(bytes))) {
    if (bytes.starts_with("\xEF\xBB\xBF")) bytes.erase(0, 3);
    bytes.insert(0, "\n\n");
    added = 2;
    if (!titled) in.titleFrom = TitleSource::fileName;
  }
  rules.printableOnly = true;
  TextReading reading = readLetterText(bytes, rules);
  if (!reading.letter) {
    const TextRefusal& r = reading.refusal;
    if (r.line > 0) refusal.where = "line " + std::to_string(r.line - added);
    if (r.column > 0) refusal.where += ", column " + std::to_string(r.column);
    if (!refusal.where.empty()) refusal.where += ": ";
    refusal.message = r.message;
    return false;
  }
  in.letter = reading.letter->letter;
  in.lines = reading.letter->lines;
  in.anchorLine = reading.letter->anchorLine;
  if (added == 0) in.title = reading.letter->title;
  in.replaced = reading.replaced;
  in.firstReplacements = reading.firstReplacements;
  return true;
}

bool titleListed(const LibraryContext& context, const std::string& title) {
  for (const IndexRecord& r : listedRecords(context).records)
    if (r.title == title) return true;
  return false;
}

void say(std::FILE* err, const std::string& file, const Refusal& r) {
  std::fprintf(err, "letters: %s: %s%s\n", printableText(file).c_str(), r.where.c_str(), r.message.c_str());
}

// A character as a note names it: shown between quotes when it is seen, by its code alone when
// it is a space of another width or shows as nothing (a zero-width character, an accent that
// combines with the character before it).
std::string named(char32_t c) {
  char code[16];
  std::snprintf(code, sizeof code, "U+%04X", static_cast<unsigned>(c));
  const bool unseen = c == 0x00A0 || c == 0x00AD || (c >= 0x0300 && c <= 0x036F) ||
                      (c >= 0x2000 && c <= 0x200F) || (c >= 0x2028 && c <= 0x202F) ||
                      (c >= 0x205F && c <= 0x206F) || c == 0x3000 || c == 0xFEFF;
  if (unseen) return code;
  std::string s = "\"";
  appendUtf8(s, c);
  return s + "\" (" + code + ")";
}

// How many characters the PC character set lacks were taken as plain ones, the first few with
// their places.
void sayReplacements(std::FILE* err, const std::string& file, const Incoming& in) {
  std::string note = std::to_string(in.replaced) + " character" + (in.replaced == 1 ? "" : "s") +
                     " the PC character set lacks taken as plain ones (--strict refuses them):";
  for (size_t i = 0; i < in.firstReplacements.size(); ++i) {
    const TextReplacement& r = in.firstReplacements[i];
    note += std::string(i == 0 ? " " : "; ") + "line " + std::to_string(r.line) + ", column " +
            std::to_string(r.column) + " " + named(r.from) + " as " +
            (r.to.empty() ? std::string("nothing") : "\"" + r.to + "\"");
  }
  const int more = in.replaced - static_cast<int>(in.firstReplacements.size());
  if (more > 0) note += "; and " + std::to_string(more) + " more";
  std::fprintf(err, "letters: %s: %s\n", printableText(file).c_str(), note.c_str());
}

// Imports one file; false with the reason said on `err`.
bool importOne(const std::string& file, const ImportRequest& request, std::FILE* out, std::FILE* err) {
  const LibraryContext context = contextOf(request.kind);
  Incoming in;
  Refusal refusal;
  if (!letterFromFile(file, request.strict, request.title.has_value(), in, refusal)) {
    say(err, file, refusal);
    return false;
  }
  // A file of nothing but blanks (a save killed right after creating its file leaves one
  // empty) is no letter. A title alone in the text form is a blank letter, as export writes one.
  if (in.lines == 0 && !in.title) {
    say(err, file, {"", "holds no text: it is no letter; the file stays where it is"});
    return false;
  }

  std::string title;
  if (request.title) {
    std::optional<std::string> t = titleFromUtf8(*request.title);
    if (!t) {
      say(err, file, {"", "the title given with --title holds a character the PC character set does not have"});
      return false;
    }
    title = *t;
  } else if (in.title && trimmed(*in.title).empty()) {
    say(err, file, {"line 1: ", "the title line is empty: write the title there, or give one with --title TITLE"});
    return false;
  } else if (in.title) {
    title = *in.title;
  } else if (in.titleFrom == TitleSource::fileName) {
    std::optional<std::string> t = titleFromUtf8(titleFromFileName(file));
    if (!t || trimmed(*t).empty()) {
      say(err, file, {"", "its first line is no title line and its name gives no title: give one with --title TITLE"});
      return false;
    }
    title = *t;
  } else {
    say(err, file, {"", "a letter file holds no title: give the letter one with --title TITLE"});
    return false;
  }
  int column = 0;
  std::string problem = titleProblem(title, column);
  if (!problem.empty()) {
    Refusal r{"", problem};
    if (!request.title) r.where = "line 1, column " + std::to_string(column == 0 ? 1 : column) + ": ";
    say(err, file, r);
    return false;
  }
  const std::string stored = storedTitle(title);
  const std::string inUse = "the title \"" + shown(trimmed(stored)) + "\" is in use in the " +
                            libraryName(request.kind) +
                            " library: import the letter under another one with --title TITLE";
  if (titleListed(context, stored)) {
    say(err, file, {"", inUse});
    return false;
  }

  // The marks a text form names are kept as they are; a letter most of whose lines carry marks
  // that are no letter marks would be stored as a file --check takes for something else.
  std::string fileBytes;
  for (int i = 1; i <= storedLineCount(in.letter); ++i) fileBytes += in.letter.line(i);
  if (readsAsNoLetter(fileBytes)) {
    say(err, file, {"", "most of its lines carry marks that are neither a paragraph end nor a page "
                        "break: that is not a letter"});
    return false;
  }

  SaveRequest save;
  save.newLetter = true;
  save.title = stored;
  save.anchorLine = in.anchorLine;
  try {
    SavedLetter saved = saveLetterFiles(context, in.letter, storedLineCount(in.letter), save);
    if (in.replaced > 0) sayReplacements(err, file, in);
    std::fprintf(out, "%s: imported into the %s library as %s \"%s\", %d line%s%s\n", printableText(file).c_str(),
                 libraryName(request.kind), stemName(saved.fileStem).c_str(),
                 shown(trimmed(stored)).c_str(), in.lines, in.lines == 1 ? "" : "s",
                 in.titleFrom ? (std::string(" (title from ") + titleSourceName(*in.titleFrom) + ")").c_str() : "");
    return true;
  } catch (const RaisedError& e) {
    // Another instance may have given a letter this title since it was looked at.
    if (e.code == errFileNotFound && titleListed(context, stored)) {
      say(err, file, {"", inUse});
    } else {
      say(err, file, {"", "not imported: " + codeMeaning(e.code) + " (error " + std::to_string(e.code) +
                              "); the library is as it was"});
    }
    return false;
  }
}

}  // namespace

std::string codeMeaning(int code) {
  switch (code) {
    case errDiskFull: return "the disk is full";
    case errWriteProtected: return "the drive cannot be written (write-protected or no permission)";
    case errDiskNotReady: return "the drive is not ready (its directory is missing)";
    case errMediaError: return "a disk error, or another instance held the library's lock too long";
    case errFileNotFound: return "a file was not found";
    default: return "a disk error";
  }
}

namespace {
// Output held back while the shared hold lasts and written once it is released: what is read
// under the hold goes out after it, so a reader of standard output or standard error that is
// slow (or never reads) keeps no other user's save waiting on the lock.
struct HeldBack {
  std::FILE* to;
  char* bytes = nullptr;
  size_t length = 0;
  std::FILE* stream;
  explicit HeldBack(std::FILE* destination) : to(destination), stream(open_memstream(&bytes, &length)) {
    if (stream == nullptr) stream = to;  // no memory for it: written as it comes
  }
  ~HeldBack() {
    if (stream != to) std::fclose(stream);
    std::free(bytes);
  }
  HeldBack(const HeldBack&) = delete;
  HeldBack& operator=(const HeldBack&) = delete;
  void release() {
    if (stream == to) return;
    std::fflush(stream);
    if (length > 0) std::fwrite(bytes, 1, length, to);
  }
};
}  // namespace

int listLetters(const std::vector<int>& kinds, std::FILE* out, std::FILE* err) {
  HeldBack heldOut(out), heldErr(err);
  int status = exitTransferDone;
  {
    ReadingHold hold;
    if (!hold.held) {
      return lockedOut(err);
    }
    // Under the hold, standard output and standard error are held back.
    std::FILE* out = heldOut.stream;
    std::FILE* err = heldErr.stream;
    for (int kind : kinds) {
      const LibraryContext context = contextOf(kind);
      const Listed listed = listedRecords(context);
      if (!listed.unreadable.empty()) {
        sayUnreadable(err, kind, listed);
        status = exitLibraryUnreadable;
      }
      for (const IndexRecord& r : listed.records) {
        StoredLines s = readStoredLetter(context, r);
        std::string lines = s.read ? std::to_string(s.records) : "missing";
        std::fprintf(out, "%s\t%s\t%s\t%s\n", libraryName(kind), shown(stemName(r.fileStem)).c_str(),
                     shown(trimmed(r.title)).c_str(), lines.c_str());
      }
    }
  }
  heldErr.release();
  heldOut.release();
  return status;
}

int exportLetters(const ExportRequest& request, std::FILE* out, std::FILE* err) {
  const bool toOutput = request.directory.empty() || request.directory == "-";
  namespace fs = std::filesystem;
  if (!toOutput) {
    std::error_code ec;
    fs::create_directory(request.directory, ec);
    if (!fs::is_directory(request.directory)) {
      std::fprintf(err, "letters: %s: not a directory that can be written to\n",
                   printableText(request.directory).c_str());
      return exitTransferRefused;
    }
  }
  int status = exitTransferDone;
  bool unreadable = false;
  std::vector<bool> used(request.selectors.size(), false);
  bool first = true;
  long written = 0;  // files written to the directory
  HeldBack heldOut(out), heldErr(err);
  {
    ReadingHold hold;
    if (!hold.held) {
      return lockedOut(err);
    }
    // Under the hold, standard output and standard error are held back.
    std::FILE* out = heldOut.stream;
    std::FILE* err = heldErr.stream;
    if (!toOutput) removeKilledExportsTemporaries(request.directory);
    for (int kind : request.kinds) {
      const LibraryContext context = contextOf(kind);
      const Listed listed = listedRecords(context);
      if (!listed.unreadable.empty()) {
        sayUnreadable(err, kind, listed);
        unreadable = true;
      }
      for (const IndexRecord& r : listed.records) {
        if (!selected(request.selectors, r, used)) continue;
        const std::string stem = stemName(r.fileStem);
        StoredLines s = readStoredLetter(context, r);
        if (!s.read) {
          std::fprintf(err, "letters: %s library, %s: its letter file is missing; not exported\n",
                       libraryName(kind), shown(stem).c_str());
          status = exitTransferRefused;
          continue;
        }
        if (s.records > letterLines) {
          std::fprintf(err, "letters: %s library, %s: its file holds %ld lines; the first 150 are exported\n",
                       libraryName(kind), shown(stem).c_str(), s.records);
          status = exitTransferRefused;
        }
        const std::string text = letterText(r.title, s.letter, r.anchorLine);
        if (toOutput) {
          if (!first) std::fputc('\n', out);
          std::fputs(text.c_str(), out);
          first = false;
          continue;
        }
        std::string why;
        fs::path target = fs::path(request.directory) / (shown(stem) + ".txt");
        if (!writeWhole(target, text, why)) {
          std::fprintf(err, "letters: %s: %s\n", printableText(target.string()).c_str(), why.c_str());
          status = exitTransferRefused;
        } else {
          ++written;
        }
      }
    }
  }
  heldErr.release();
  heldOut.release();
  for (size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) {
      std::fprintf(err, "letters: no letter has the title or stem \"%s\"\n",
                   printableText(request.selectors[i]).c_str());
      status = exitTransferRefused;
    }
  }
  if (toOutput && std::fflush(out) != 0) status = exitTransferRefused;
  if (!toOutput)
    std::fprintf(out, "%ld letter%s written to %s\n", written, written == 1 ? "" : "s",
                 printableText(request.directory).c_str());
  return unreadable ? exitLibraryUnreadable : status;
}

int importLetters(const ImportRequest& request, std::FILE* out, std::FILE* err) {
  int status = exitTransferDone;
  for (const std::string& file : request.files)
    if (!importOne(file, request, out, err)) status = exitTransferRefused;
  return status;
}

int readNamedLetter(const std::vector<int>& kinds, const std::string& selector, NamedLetter& found, std::FILE* err) {
  ReadingHold hold;
  if (!hold.held) {
    return lockedOut(err);
  }
  int matches = 0;
  std::vector<bool> used(1, false);
  for (int kind : kinds) {
    const LibraryContext context = contextOf(kind);
    const Listed listed = listedRecords(context);
    if (!listed.unreadable.empty()) {
      sayUnreadable(err, kind, listed);
      return exitTransferRefused;
    }
    for (const IndexRecord& r : listed.records) {
      if (!selected({selector}, r, used)) continue;
      if (++matches > 1) {
        std::fprintf(err, "letters: \"%s\" names a letter in both libraries: say standard or personal\n",
                     printableText(selector).c_str());
        return exitTransferRefused;
      }
      StoredLines s = readStoredLetter(context, r);
      if (!s.read) {
        std::fprintf(err, "letters: %s library, %s: its letter file is missing\n", libraryName(kind),
                     shown(stemName(r.fileStem)).c_str());
        return exitTransferRefused;
      }
      found.kind = kind;
      found.title = r.title;
      found.letter = s.letter;
      found.lines = static_cast<int>(std::min<long>(s.records, letterLines));
    }
  }
  if (matches == 0) {
    std::fprintf(err, "letters: no letter has the title or stem \"%s\"\n", printableText(selector).c_str());
    return exitTransferRefused;
  }
  return exitTransferDone;
}

bool replaceFileWhole(const std::string& path, const std::string& bytes, std::string& why) {
  return writeWhole(path, bytes, why);
}

int readChosenLetters(const std::vector<int>& kinds, const std::vector<std::string>& selectors,
                      std::vector<ChosenLetter>& found, std::FILE* err) {
  int status = exitTransferDone;
  std::vector<bool> used(selectors.size(), false);
  {
    ReadingHold hold;
    if (!hold.held) return lockedOut(err);
    for (int kind : kinds) {
      const LibraryContext context = contextOf(kind);
      const Listed listed = listedRecords(context);
      if (!listed.unreadable.empty()) {
        sayUnreadable(err, kind, listed);
        return exitLibraryUnreadable;
      }
      for (const IndexRecord& r : listed.records) {
        if (!selected(selectors, r, used)) continue;
        StoredLines s = readStoredLetter(context, r);
        const std::string stem = shown(stemName(r.fileStem));
        if (!s.read) {
          std::fprintf(err, "letters: %s library, %s: its letter file is missing\n", libraryName(kind), stem.c_str());
          status = exitTransferRefused;
          continue;
        }
        found.push_back({kind, stem, r.title, s.letter, static_cast<int>(std::min<long>(s.records, letterLines))});
      }
    }
  }
  for (size_t i = 0; i < used.size(); ++i) {
    if (!used[i]) {
      std::fprintf(err, "letters: no letter has the title or stem \"%s\"\n", printableText(selectors[i]).c_str());
      status = exitTransferRefused;
    }
  }
  return status;
}
