#include "library/kept_letters.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>

#include "app/program.h"
#include "editor/recovery.h"
#include "library/import_export.h"
#include "library/letter_text.h"
#include "library/library_files.h"
#include "library/library_lock.h"
#include "platform/text/codepage.h"
#include "platform/files/errors.h"
#include "platform/text/printable_text.h"

namespace {

const char* libraryName(int kind) { return kind == standardLibrary ? "standard" : "personal"; }

bool keptName(std::string_view name) {
  return (name.starts_with(recoveryFilePrefix) || name.starts_with(conflictFilePrefix)) && name.ends_with(".txt");
}

}  // namespace

bool readKeptFile(const std::string& path, std::string& bytes) {
  int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st{};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size <= importSizeLimit;
  if (!ok) errno = EINVAL;
  bytes.clear();
  char buffer[8192];
  while (ok) {
    ssize_t got = ::read(fd, buffer, sizeof buffer);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {
      ok = got == 0;
      break;
    }
    bytes.append(buffer, static_cast<size_t>(got));
    if (static_cast<long>(bytes.size()) > importSizeLimit) ok = false;
  }
  int err = errno;
  ::close(fd);
  errno = err;
  return ok;
}

namespace {

// The kept files' names in a directory.
std::vector<std::string> keptNamesIn(const std::string& directory) {
  std::vector<std::string> names;
  DIR* d = ::opendir(directory.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d))
    if (keptName(e->d_name)) names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// A file of the state directory or /tmp is the package's when it is the user's own plain file
// and its origin field names the package directory.
bool ofThisPackage(const std::string& path, const std::string& package) {
  struct stat st{};
  if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::getuid()) return false;
  std::string bytes;
  if (!readKeptFile(path, bytes)) return false;
  TextReading reading = readLetterText(bytes);
  return reading.letter && reading.letter->keptFrom != 0 && reading.letter->keptFromPackage == package;
}

std::string trimmed(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

// Bytes of the PC character set as UTF-8.
std::string shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) appendUtf8(out, cp437Unicode[static_cast<uint8_t>(c)]);
  return out;
}

// The letters a library lists now, each with the bytes of its letter file.
struct Listed {
  IndexRecord record;
  std::string bytes;
};
std::vector<Listed> listedNow(const LibraryContext& context) {
  std::vector<Listed> listed;
  int count = libraryLetterCount(context);
  if (count == 0) return listed;
  OpenFile index(openIndex(context));
  for (int i = 1; i <= count; ++i) {
    Listed l{decodeIndexRecord(getRecord(index.file, i)), {}};
    std::string path;
    try {
      path = letterFileName(context, l.record.fileStem);
    } catch (const RaisedError&) {
      listed.push_back(l);
      continue;
    }
    readWholeFile(path, l.bytes, (letterLines + 1L) * lineLength);
    listed.push_back(l);
  }
  return listed;
}

// The n-th title a kept letter may come back under: its own (n = 0), then "TITLE (RECOVERED)"
// and "TITLE (RECOVERED n)", the title cut so that the whole fits 50 characters.
std::string candidateTitle(const std::string& stored, int n) {
  if (n == 0) return stored;
  std::string mark = n == 1 ? " (RECOVERED)" : " (RECOVERED " + std::to_string(n) + ")";
  std::string base = trimmed(stored).substr(0, titleLength - mark.size());
  return textField(trimmed(base) + mark, titleLength);
}

// Past this many taken titles something else is wrong.
constexpr int maxCandidates = 1000;

// Moves a file brought back into recovered/ under its name (or name-n when that is taken by
// another file): a link and an unlink on one file system, a flushed copy across two. A file
// already there with the same bytes (a run killed in between) only loses its old name.
// Counts its steps for the fault seam; false with errno set.
bool moveAside(const std::string& path, const std::string& bytes, const std::string& folder, std::string& movedTo) {
  std::string name = path.substr(path.rfind('/') + 1);
  auto step = [](int result) {
    if (result != 0) return false;
    fileOperationDone();
    return true;
  };
  for (int n = 0; n < maxCandidates; ++n) {
    std::string target = folder + "/" + (n == 0 ? name : name.substr(0, name.size() - 4) + "-" + std::to_string(n) + ".txt");
    if (int err = countedFileOperation()) {
      errno = err;
      return false;
    }
    bool placed = ::link(path.c_str(), target.c_str()) == 0;
    if (!placed && errno == EXDEV) {
      // Another file system: a new file written whole and flushed.
      int fd = ::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
      if (fd < 0 && errno != EEXIST) return false;
      if (fd >= 0) {
        std::string_view rest = bytes;
        bool ok = true;
        while (ok && !rest.empty()) {
          ssize_t w = ::write(fd, rest.data(), rest.size());
          if (w < 0 && errno == EINTR) continue;
          if (w < 0) ok = false;
          else rest.remove_prefix(static_cast<size_t>(w));
        }
        int err = ok ? flushToDisk(fd) : errno;
        ::close(fd);
        if (!ok || err != 0) {
          ::unlink(target.c_str());
          errno = err != 0 ? err : EIO;
          return false;
        }
        placed = true;
      }
    } else if (!placed && errno != EEXIST) {
      return false;
    }
    if (!placed) {
      std::string there;
      if (!readKeptFile(target, there) || there != bytes) continue;
    }
    fileOperationDone();
    movedTo = target;
    int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
      flushToDisk(dir);
      ::close(dir);
    }
    if (int err = countedFileOperation()) {
      errno = err;
      return false;
    }
    return step(::unlink(path.c_str()));
  }
  errno = EEXIST;
  return false;
}

// Brings one kept file back and moves it to recovered/; false with the reason said on `err`.
bool recoverOne(const std::string& path, const std::string& folder, std::FILE* out, std::FILE* err) {
  std::string bytes;
  if (!readKeptFile(path, bytes)) {
    std::fprintf(err, "letters: %s: cannot be read: %s; the file stays where it is\n", printableText(path).c_str(),
                 std::strerror(errno));
    return false;
  }
  BroughtBack back;
  if (!bringBackKeptText(path, bytes, back, err)) return false;
  std::string movedTo;
  if (!moveAside(path, bytes, folder, movedTo)) {
    std::fprintf(err, "letters: %s: its letter is back, but the file could not be moved to %s: %s\n",
                 printableText(path).c_str(), printableText(folder).c_str(), std::strerror(errno));
    return false;
  }
  std::fprintf(out, "%s: %s; the file is now %s\n", printableText(path).c_str(), back.said.c_str(),
               printableText(movedTo).c_str());
  return true;
}

}  // namespace

std::string keptLetterProblem(const LetterFromText& kept) {
  if (trimmed(kept.title).empty())
    return kept.lines == 0 ? "it is empty (a save stopped right after creating it): it holds no letter"
                           : "line 1: the title line is empty, so it is no letter the program kept";
  if (kept.lines == 0) return "it holds a title but no text: there is no letter to bring back";
  return {};
}

std::vector<std::string> keptFilesThatAreNoLetters() {
  std::vector<std::string> lines;
  for (const std::string& path : keptLetterFiles()) {
    std::string bytes;
    std::string why;
    if (!readKeptFile(path, bytes)) {
      why = std::string("cannot be read: ") + std::strerror(errno);
    } else {
      TextReading reading = readLetterText(bytes);
      why = reading.letter ? keptLetterProblem(*reading.letter) : reading.refusal.message;
    }
    if (!why.empty())
      lines.push_back(path + ": a kept letter file that --recover cannot bring back: " + why +
                      "; look at it, then remove it");
  }
  return lines;
}

bool bringBackKeptText(const std::string& path, const std::string& bytes, BroughtBack& back, std::FILE* err) {
  auto refuse = [&](const std::string& why) {
    std::fprintf(err, "letters: %s: %s; the file stays where it is\n", printableText(path).c_str(),
                 why.c_str());
    return false;
  };
  TextReading reading = readLetterText(bytes);
  if (!reading.letter) {
    const TextRefusal& r = reading.refusal;
    std::string where;
    if (r.line > 0) where = "line " + std::to_string(r.line);
    if (r.column > 0) where += ", column " + std::to_string(r.column);
    return refuse((where.empty() ? "" : where + ": ") + r.message);
  }
  const LetterFromText& kept = *reading.letter;
  if (std::string why = keptLetterProblem(kept); !why.empty()) return refuse(why);
  int column = 0;
  std::string problem = titleProblem(kept.title, column);
  if (!problem.empty()) return refuse("line 1: " + problem);
  std::string letterBytes;
  const int lines = storedLineCount(kept.letter);
  for (int i = 1; i <= lines; ++i) letterBytes += kept.letter.line(i);
  if (readsAsNoLetter(letterBytes))
    return refuse("most of its lines carry marks that are neither a paragraph end nor a page break: that is not a letter");

  const std::string stored = storedTitle(kept.title);
  // A file without the origin field (written before it existed) goes where its title is: the
  // standard library when only that one holds it, else the personal one, where new letters go.
  int kind = kept.keptFrom;
  if (kind == 0) {
    auto holds = [&](int k) {
      for (const Listed& l : listedNow(libraryContextFor(k, program().config)))
        if (l.record.title == stored) return true;
      return false;
    };
    kind = holds(standardLibrary) && !holds(personalLibrary) ? standardLibrary : personalLibrary;
  }
  const LibraryContext context = libraryContextFor(kind, program().config);

  try {
    std::optional<SavedLetter> saved;
    std::string title;
    bool alreadyBack = false;
    // A title another instance takes between the look and the save is found taken under the
    // lock (53): the next free one is tried.
    for (int attempt = 0; attempt < 3 && !saved; ++attempt) {
      std::vector<Listed> listed = listedNow(context);
      auto holding = [&](const std::string& t) -> const Listed* {
        for (const Listed& l : listed)
          if (l.record.title == t) return &l;
        return nullptr;
      };
      int n = 0;
      for (; n < maxCandidates; ++n) {
        const Listed* l = holding(candidateTitle(stored, n));
        if (l == nullptr) break;
        // A run killed after its save and before the file went: the letter is there already.
        if (l->bytes == letterBytes) {
          saved = SavedLetter{};
          saved->fileStem = l->record.fileStem;
          alreadyBack = true;
          break;
        }
      }
      if (n == maxCandidates) raiseError(errDiskFull);
      title = candidateTitle(stored, n);
      if (saved) break;
      SaveRequest request;
      request.newLetter = true;
      request.title = title;
      request.anchorLine = kept.anchorLine;
      try {
        saved = saveLetterFiles(context, kept.letter, lines, request);
      } catch (const RaisedError& e) {
        if (e.code != errFileNotFound || attempt == 2) throw;
      }
    }
    if (!saved) raiseError(errFileNotFound);
    back.kind = kind;
    back.title = title;
    back.fileStem = saved->fileStem;
    back.alreadyBack = alreadyBack;
    char said[256];
    std::snprintf(said, sizeof said, "%s the %s library as %s \"%s\", %d line%s",
                  alreadyBack ? "already back in" : "brought back into", libraryName(kind),
                  shown(trimmed(saved->fileStem)).c_str(), shown(trimmed(title)).c_str(), kept.lines,
                  kept.lines == 1 ? "" : "s");
    back.said = said;
    return true;
  } catch (const RaisedError& e) {
    return refuse("not brought back: " + codeMeaning(e.code) + " (error " + std::to_string(e.code) +
                  "); the library is as it was");
  }
}

FolderHold::FolderHold(const std::string& folder) {
  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) {
    err = errno;
    return;
  }
  fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd < 0) {
    err = errno;
    return;
  }
  int locked = lockExclusively(fd, lockPatienceSeconds());
  if (locked == EWOULDBLOCK) err = locked;
}

FolderHold::~FolderHold() {
  if (fd >= 0) ::close(fd);
}

std::vector<std::string> keptLetterFiles() {
  const std::string package = packageDirectory();
  std::vector<std::string> paths;
  if (package.empty()) return paths;
  for (const std::string& name : keptNamesIn(package)) paths.push_back(package + "/" + name);
  // The places a kept letter goes when the package directory cannot take it.
  for (const std::string& place : {keptStateDirectory(), std::string("/tmp")})
    if (!place.empty() && place != package)
      for (const std::string& name : keptNamesIn(place))
        if (ofThisPackage(place + "/" + name, package)) paths.push_back(place + "/" + name);
  return paths;
}

int recoverKeptLetters(std::FILE* out, std::FILE* err) {
  std::vector<std::string> files = keptLetterFiles();
  if (files.empty()) {
    std::fprintf(out, "letters: no kept letters are waiting in this package\n");
    return exitTransferDone;
  }
  const std::string folder = packageDirectory() + "/" + std::string(recoveredFolder);
  // Only one --recover at a time in a package: an exclusive lock on its recovered/ folder.
  FolderHold hold(folder);
  if (hold.err != 0) {
    std::fprintf(err, "letters: %s: %s\n", printableText(folder).c_str(),
                 hold.err == EWOULDBLOCK ? "another letters --recover is running here; try again"
                                         : std::strerror(hold.err));
    return exitTransferRefused;
  }
  int status = exitTransferDone;
  // Files another run brought back meanwhile are gone by now.
  for (const std::string& path : keptLetterFiles())
    if (!recoverOne(path, folder, out, err)) status = exitTransferRefused;
  return status;
}
