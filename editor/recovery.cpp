#include "editor/recovery.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "library/letter_text.h"
#include "platform/terminal.h"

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

// The path as one word of a shell command line, quoted when it holds anything but the
// characters of plain names.
std::string shellWord(const std::string& path) {
  bool plain = !path.empty();
  for (char c : path)
    if (!std::isalnum(static_cast<unsigned char>(c)) && std::strchr("/._-+,:=@", c) == nullptr) plain = false;
  if (plain) return path;
  std::string quoted = "'";
  for (char c : path) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string absolute(const std::string& name) {
  char cwd[PATH_MAX];
  if (::getcwd(cwd, sizeof cwd) == nullptr) return name;
  std::string dir = cwd;
  return dir == "/" ? dir + name : dir + "/" + name;
}
}  // namespace

std::string recoveryText(std::string_view title, const LetterBuffer& letter) {
  return letterText(title, letter);
}

bool letterHasUnsavedChanges(const LetterBuffer& letter) {
  return letter.lines != program().storedLetter.lines;
}

std::string recoveryFileName(std::time_t when, int attempt) {
  std::tm local{};
  localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  std::string name = std::string("letters-recovered-") + stamp;
  if (attempt > 0) {
    name += '-';
    name += std::to_string(attempt);
  }
  name += ".txt";
  return name;
}

std::string writeRecoveryFile(std::string_view title, const LetterBuffer& letter, std::time_t when) {
  const std::string text = recoveryText(title, letter);
  std::string name;
  int fd = -1;
  for (int attempt = 0; attempt < maxAttempts && fd < 0; ++attempt) {
    name = recoveryFileName(when, attempt);
    fd = createExclusively(name);
    if (fd < 0 && errno != EEXIST) return {};
  }
  if (fd < 0) return {};
  if (!writeAll(fd, text) || ::fsync(fd) != 0) {
    int err = errno;
    ::close(fd);
    ::unlink(name.c_str());
    errno = err;
    return {};
  }
  if (::close(fd) != 0 && errno != EINTR) {
    int err = errno;
    ::unlink(name.c_str());
    errno = err;
    return {};
  }
  // The file's name reaches the disk with its directory.
  int dir = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
  return absolute(name);
}

void recoverLetterBeforeExit(int) {
  // Once only, whatever else ends the program after this.
  beforeSignalExit = nullptr;
  const Program& p = program();
  // A letter as the library holds it loses nothing: no file to pile up in the package.
  if (!letterHasUnsavedChanges(p.letter)) return;
  std::string path = writeRecoveryFile(p.letterTitle, p.letter);
  int err = errno;
  restoreTerminal();
  if (!path.empty())
    std::fprintf(stderr, "letters: your letter was saved to %s\nletters: bring it back with: letters --import %s --to %s\n",
                 path.c_str(), shellWord(path).c_str(), p.library.kind == standardLibrary ? "standard" : "personal");
  else
    std::fprintf(stderr, "letters: your letter could not be saved to a recovery file: %s\n", std::strerror(err));
  std::fflush(stderr);
}
