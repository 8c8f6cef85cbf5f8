#include "editor/recovery.h"

#include <fcntl.h>
#include <limits.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/program.h"
#include "platform/codepage.h"
#include "platform/record_file.h"
#include "platform/terminal.h"

namespace {
// Past this many files of the same second something else is wrong; give up rather than loop.
constexpr int maxAttempts = 1000;
constexpr char32_t horizontalRule = 0x2500;

// A byte that shows as a blank cell: trailing ones are trimmed.
bool showsBlank(char b) { return b == ' ' || b == '\0'; }

// The bytes as the characters they show as, trailing blanks trimmed. Byte 0 shows as a
// blank; every other byte below 32 is a graphic glyph, so no control character gets out.
std::string shownText(std::string_view bytes) {
  size_t end = bytes.size();
  while (end > 0 && showsBlank(bytes[end - 1])) --end;
  std::string out;
  for (size_t i = 0; i < end; ++i) {
    auto b = static_cast<uint8_t>(bytes[i]);
    appendUtf8(out, b == 0 ? U' ' : cp437Unicode[b]);
  }
  return out;
}

std::string shownLine(const std::string& line) {
  if (isTopOfPage(line)) {
    std::string rule;
    for (int i = 0; i < textColumns; ++i) appendUtf8(rule, horizontalRule);
    return rule;
  }
  return shownText(std::string_view(line).substr(0, textColumns));
}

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

std::string recoveryText(std::string_view title, const LetterBuffer& letter) {
  int last = 0;
  for (int n = 1; n <= letterLines; ++n)
    if (!shownLine(letter.line(n)).empty()) last = n;
  std::string out = shownText(title) + "\n\n";
  for (int n = 1; n <= last; ++n) out += shownLine(letter.line(n)) + "\n";
  return out;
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
  int synced = 0;
  if (!writeAll(fd, text) || (synced = flushToDisk(fd)) != 0) {
    int err = synced != 0 ? synced : errno;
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
    flushToDisk(dir);
    ::close(dir);
  }
  return absolute(name);
}

void recoverLetterBeforeExit(int) {
  // Once only, whatever else ends the program after this.
  beforeSignalExit = nullptr;
  const Program& p = program();
  std::string path = writeRecoveryFile(p.letterTitle, p.letter);
  int err = errno;
  restoreTerminal();
  if (!path.empty())
    std::fprintf(stderr, "letters: your letter was saved to %s\n", path.c_str());
  else
    std::fprintf(stderr, "letters: your letter could not be saved to a recovery file: %s\n", std::strerror(err));
  std::fflush(stderr);
}
