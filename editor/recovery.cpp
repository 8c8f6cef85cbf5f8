#include "editor/recovery.h"

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/program.h"
#include "library/letter_text.h"
#include "platform/process/own_command.h"
#include "platform/files/record_file.h"
#include "platform/terminal/terminal.h"

namespace {
// Past this many files of the same second something else is wrong; give up rather than loop.
constexpr int maxAttempts = 1000;

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Creates a file that did not exist; -1 with errno EEXIST when the name is taken.
int createExclusively(const std::string& name) {
  int fd;
  do fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
  while (fd < 0 && errno == EINTR);
  return fd;
}

std::string absolute(const std::string& name) {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return name;
  std::string dir = cwd;
  return dir == "/" ? dir + name : dir + "/" + name;
}
}  // namespace

std::string packageDirectory() {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return {};
  return cwd;
}

std::string recoveryText(std::string_view title, const LetterBuffer& letter, int kind) {
  return keptLetterText(title, letter, kind, packageDirectory());
}

bool letterHasUnsavedChanges(const LetterBuffer& letter) {
  return letter.lines != program().storedLetter.lines;
}

namespace {
std::string keptFileName(std::string_view prefix, std::time_t when, int attempt) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string(prefix) + stamp;
  if (attempt > 0) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += ".txt";
  return name;
}

// Writes, flushes and closes the text into a file just created; on failure removes it again.
bool fillAndClose(int fd, const std::string& path, const std::string& text) {
  int synced = 0;
  if (!writeAll(fd, text) || (synced = flushToDisk(fd)) != 0) {
    int err = synced != 0 ? synced : errno;
    ::close(fd);
    ::unlink(path.c_str());
    errno = err;
    return false;
  }
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    ::unlink(path.c_str());
    errno = err;
    return false;
  }
  return true;
}

void syncDirectory(const std::string& directory) {
  int dir = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    flushToDisk(dir);
    ::close(dir);
  }
}

// The text in a new file of the directory under the first free name of its series; the
// file's path, or empty with errno set.
std::string writeInDirectory(const std::string& directory, std::string_view prefix,
                             const std::string& text, std::time_t when) {
  std::string path;
  int fd = -1;
  for (int attempt = 0; attempt < maxAttempts && fd < 0; ++attempt) {
    path = directory + "/" + keptFileName(prefix, when, attempt);
    fd = createExclusively(path);
    if (fd < 0 && errno != EEXIST) return {};
  }
  if (fd < 0) return {};
  if (!fillAndClose(fd, path, text)) return {};
  syncDirectory(directory);  // the file's name reaches the disk with its directory
  return path;
}

// The user's own state directory for the program, made (private) when missing; empty when
// there is none to be had.
std::string stateDirectory() {
  std::string directory = keptStateDirectory();
  if (directory.empty()) return {};
  // Each missing level is made in turn, private to the user.
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = directory.find('/', slash + 1);
    std::string level = directory.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return {};
  }
  return directory;
}

// The text in a private file of /tmp that nobody else can have made or can read.
std::string writeInTmp(std::string_view prefix, const std::string& text, std::time_t when) {
  std::string name = keptFileName(prefix, when, 0);
  std::string path = "/tmp/" + name.substr(0, name.size() - 4) + "-XXXXXX.txt";
  int fd = ::mkstemps(path.data(), 4);  // O_EXCL, mode 0600
  if (fd < 0) return {};
  ::fcntl(fd, F_SETFD, FD_CLOEXEC);
  if (!fillAndClose(fd, path, text)) return {};
  return path;
}

// A kept letter in the package directory, else in the user's state directory, else in /tmp.
// errno tells why the package directory did not take it when no place did.
std::string writeKeptText(std::string_view prefix, const std::string& text, std::time_t when) {
  std::string path = writeInDirectory(".", prefix, text, when);
  if (!path.empty()) return absolute(path.substr(2));
  int err = errno;
  std::string state = stateDirectory();
  if (!state.empty()) path = writeInDirectory(state, prefix, text, when);
  if (path.empty()) path = writeInTmp(prefix, text, when);
  if (path.empty()) errno = err;
  return path;
}
}  // namespace

std::string keptStateDirectory() {
  const char* xdg = std::getenv("XDG_STATE_HOME");
  const char* home = std::getenv("HOME");
  if (xdg != nullptr && xdg[0] == '/') return std::string(xdg) + "/letters";
  if (home != nullptr && home[0] == '/') return std::string(home) + "/.local/state/letters";
  return {};
}

std::string recoveryFileName(std::time_t when, int attempt) {
  return keptFileName(recoveryFilePrefix, when, attempt);
}

std::string conflictFileName(std::time_t when, int attempt) {
  return keptFileName(conflictFilePrefix, when, attempt);
}

std::string writeRecoveryFile(std::string_view title, const LetterBuffer& letter, int kind, std::time_t when) {
  return writeKeptText(recoveryFilePrefix, recoveryText(title, letter, kind), when);
}

std::string writeConflictFile(std::string_view title, const LetterBuffer& letter, int kind, std::time_t when) {
  return writeKeptText(conflictFilePrefix, recoveryText(title, letter, kind), when);
}

std::string recoverCommand() { return ownCommand() + " --recover"; }

void recoverLetterBeforeExit(int) {
  // Once only, whatever else ends the program after this.
  beforeSignalExit = nullptr;
  const Program& p = program();
  // A letter as the library holds it loses nothing: no file to pile up in the package.
  if (!letterHasUnsavedChanges(p.letter)) return;
  std::string path = writeRecoveryFile(p.letterTitle, p.letter, p.library.kind);
  int err = errno;
  restoreTerminal();
  if (!path.empty())
    std::fprintf(stderr, "letters: your letter was saved to %s\nletters: bring it back with: %s\n",
                 path.c_str(), recoverCommand().c_str());
  else
    std::fprintf(stderr, "letters: your letter could not be saved to a recovery file: %s\n", std::strerror(err));
  std::fflush(stderr);
}
