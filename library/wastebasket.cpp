// The wastebasket: deleted letters' texts in deleted/, kept before the deletion's commit point,
// trimmed to its bound under the lock, listed, brought back and purged from the command line.
#include "library/wastebasket.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "editor/recovery.h"
#include "library/import_export.h"
#include "library/kept_letters.h"
#include "library/letter_text.h"
#include "library/library_files.h"
#include "library/library_lock.h"
#include "platform/files/errors.h"
#include "platform/process/own_command.h"
#include "platform/text/codepage.h"
#include "platform/text/printable_text.h"

namespace {

constexpr std::string_view temporarySuffix = ".tmp";

// One step of the fault seam around a system call: counted, failing as the seam says, and
// done once the call succeeded. False with errno set.
template <class Call>
bool step(Call call) {
  if (int err = countedFileOperation()) {
    errno = err;
    return false;
  }
  if (!call()) return false;
  fileOperationDone();
  return true;
}

bool flushFolder(const std::string& folder) {
  int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  int err = flushToDisk(fd);
  ::close(fd);
  errno = err;
  return err == 0;
}

std::string trimmed(std::string_view s) {
  size_t end = s.find_last_not_of(' ');
  return std::string(end == std::string_view::npos ? std::string_view() : s.substr(0, end + 1));
}

// The title as part of a file name: letters and digits as they are, every run of anything
// else as one "-".
std::string nameWord(std::string_view title) {
  std::string word;
  for (char c : trimmed(title)) {
    bool plain = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
    if (plain) word += c;
    else if (!word.empty() && word.back() != '-') word += '-';
  }
  while (!word.empty() && word.back() == '-') word.pop_back();
  return word.empty() ? "LETTER" : word;
}

std::string timeStamp(std::time_t when) {
  std::tm local{};
  ::localtime_r(&when, &local);
  char stamp[32];
  std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
  return stamp;
}

// A name of the wastebasket's own: "YYYYMMDD-HHMMSS-" then anything, ending in ".txt".
bool wastebasketName(std::string_view name) {
  if (name.size() < 21 || !name.ends_with(".txt")) return false;
  for (size_t i = 0; i < 15; ++i) {
    bool digit = name[i] >= '0' && name[i] <= '9';
    if (i == 8 ? name[i] != '-' : !digit) return false;
  }
  return name[15] == '-';
}

// When the letter of a wastebasket name was deleted (local time).
std::time_t deletedAt(std::string_view name) {
  std::tm t{};
  auto number = [&](size_t at, size_t length) { return std::stoi(std::string(name.substr(at, length))); };
  t.tm_year = number(0, 4) - 1900;
  t.tm_mon = number(4, 2) - 1;
  t.tm_mday = number(6, 2);
  t.tm_hour = number(9, 2);
  t.tm_min = number(11, 2);
  t.tm_sec = number(13, 2);
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The wastebasket's files (plain files only, never a link), oldest first.
std::vector<std::string> wastebasketNames() {
  std::vector<std::string> names;
  const std::string folder = wastebasketDirectory();
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return names;
  while (dirent* e = ::readdir(d)) {
    if (!wastebasketName(e->d_name)) continue;
    struct stat st{};
    if (::lstat((folder + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.emplace_back(e->d_name);
  }
  ::closedir(d);
  std::sort(names.begin(), names.end());
  return names;
}

// Temporaries a deletion killed while writing left: only the lock's holder removes them.
void removeTemporaries(const std::string& folder) {
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  std::vector<std::string> left;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (name.starts_with(".") && name.ends_with(temporarySuffix)) left.emplace_back(name);
  }
  ::closedir(d);
  for (const std::string& name : left) ::unlink((folder + "/" + name).c_str());
}

bool removeFromWastebasket(const std::string& path) {
  return step([&] { return ::unlink(path.c_str()) == 0 || errno == ENOENT; });
}

// Bytes of the PC character set as UTF-8.
std::string shown(std::string_view bytes) {
  std::string out;
  for (char c : bytes) appendUtf8(out, cp437Unicode[static_cast<uint8_t>(c)]);
  return out;
}

// The title as one word of a shell command line: in single quotes unless it is one plain word.
std::string shellWord(const std::string& text) {
  bool plain = !text.empty();
  for (char c : text)
    if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '.'))
      plain = false;
  if (plain) return text;
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

// A wastebasket file read as a letter: its title and library, for the listing and the choice.
struct Kept {
  std::string name;
  std::string bytes;
  std::optional<LetterFromText> letter;
};
Kept readKept(const std::string& name) {
  Kept k{name, {}, std::nullopt};
  if (!readKeptFile(wastebasketDirectory() + "/" + name, k.bytes)) return k;
  TextReading reading = readLetterText(k.bytes);
  k.letter = std::move(reading.letter);
  return k;
}

}  // namespace

size_t& wastebasketBound() {
  static size_t bound = 500;
  return bound;
}

std::string wastebasketDirectory() { return packageDirectory() + "/" + std::string(wastebasketFolder); }

std::string keepInWastebasket(const LibraryContext& context, const IndexRecord& entry,
                              const std::string& letterPath, std::time_t when) {
  if (!fileExists(letterPath)) return {};
  LetterBuffer letter;
  {
    OpenFile file(openLetterFile(letterPath));
    long count = std::min<long>(letterLineCount(file.file), letterLines);
    for (long i = 1; i <= count; ++i) letter.line(static_cast<int>(i)) = getRecord(file.file, i);
  }
  // A blank letter holds nothing but its title: there is no text to bring back.
  bool blank = true;
  for (const std::string& line : letter.lines)
    if (line.find_first_not_of(' ', 0) < static_cast<size_t>(textColumns) || isTopOfPage(line)) blank = false;
  if (blank) return {};
  const std::string text = keptLetterText(entry.title, letter, context.kind, packageDirectory());
  const std::string folder = wastebasketDirectory();
  auto fail = [](int err) { raiseError(err == ENOSPC || err == EDQUOT ? errDiskFull : diskErrorCode(err)); };

  if (::mkdir(folder.c_str(), 0755) != 0 && errno != EEXIST) fail(errno);
  struct stat st{};
  if (::lstat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) fail(ENOTDIR);

  const std::string base = timeStamp(when) + "-" + nameWord(entry.title);
  std::string path;
  for (int n = 0; path.empty(); ++n) {
    std::string candidate = folder + "/" + base + (n == 0 ? "" : "-" + std::to_string(n + 1)) + ".txt";
    struct stat there{};
    if (::lstat(candidate.c_str(), &there) != 0 && errno == ENOENT) path = candidate;
    if (n > 1000) fail(EEXIST);
  }
  const std::string temporary = folder + "/." + base + "-" + std::to_string(::getpid()) + std::string(temporarySuffix);
  int fd = -1;
  bool ok = step([&] {
    fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    return fd >= 0;
  });
  if (!ok) fail(errno);
  ok = step([&] {
    std::string_view rest = text;
    while (!rest.empty()) {
      ssize_t w = ::write(fd, rest.data(), rest.size());
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) return false;
      rest.remove_prefix(static_cast<size_t>(w));
    }
    return true;
  });
  ok = ok && step([&] {
    errno = flushToDisk(fd);
    return errno == 0;
  });
  int failure = ok ? 0 : errno;
  ::close(fd);
  ok = ok && step([&] { return ::rename(temporary.c_str(), path.c_str()) == 0; });
  if (!ok) {
    if (failure == 0) failure = errno;
    ::unlink(temporary.c_str());
    fail(failure);
  }
  // The text must be on the disk before the index forgets the letter.
  if (!step([&] { return flushFolder(folder); })) fail(errno);
  return path;
}

void trimWastebasket() {
  const std::string folder = wastebasketDirectory();
  removeTemporaries(folder);
  std::vector<std::string> names = wastebasketNames();
  if (names.size() <= wastebasketBound()) return;
  size_t excess = names.size() - wastebasketBound();
  for (size_t i = 0; i < excess; ++i) removeFromWastebasket(folder + "/" + names[i]);
  flushFolder(folder);
}

std::string undeleteCommand(std::string_view storedTitle) {
  return ownCommand() + " --undelete " + shellWord(trimmed(storedTitle));
}

int undeleteLetters(const std::optional<std::string>& title, std::FILE* out, std::FILE* err) {
  std::vector<std::string> names = wastebasketNames();
  if (!title) {
    if (names.empty()) {
      std::fprintf(out, "letters: the wastebasket (%s) is empty\n", printableText(wastebasketDirectory()).c_str());
      return exitTransferDone;
    }
    for (auto n = names.rbegin(); n != names.rend(); ++n) {
      Kept k = readKept(*n);
      std::time_t at = deletedAt(*n);
      std::tm local{};
      ::localtime_r(&at, &local);
      char when[32];
      std::strftime(when, sizeof when, "%Y-%m-%d %H:%M:%S", &local);
      if (!k.letter) {
        std::fprintf(out, "%s\t?\t(cannot be read: %s)\n", when, printableText(*n).c_str());
        continue;
      }
      std::fprintf(out, "%s\t%s\t%s\t%d line%s\n", when, k.letter->keptFrom == standardLibrary ? "standard" : "personal",
                   shown(trimmed(k.letter->title)).c_str(), k.letter->lines, k.letter->lines == 1 ? "" : "s");
    }
    std::fprintf(out, "%zu letter%s in %s, newest first; bring one back with: %s --undelete 'TITLE'\n", names.size(),
                 names.size() == 1 ? "" : "s", printableText(wastebasketDirectory()).c_str(), ownCommand().c_str());
    return exitTransferDone;
  }

  std::optional<std::string> wanted = titleFromUtf8(*title);
  if (!wanted) {
    std::fprintf(err, "letters: \"%s\": no title holds that character\n", printableText(*title).c_str());
    return exitTransferRefused;
  }
  const std::string stored = storedTitle(*wanted);
  // One run at a time takes letters out; each save takes the library lock of its own.
  FolderHold hold(wastebasketDirectory());
  if (hold.err != 0) {
    std::fprintf(err, "letters: %s: %s\n", printableText(wastebasketDirectory()).c_str(),
                 hold.err == EWOULDBLOCK ? "another letters --undelete is running here; try again"
                                         : std::strerror(hold.err));
    return exitTransferRefused;
  }
  names = wastebasketNames();
  for (auto n = names.rbegin(); n != names.rend(); ++n) {
    Kept k = readKept(*n);
    if (!k.letter || storedTitle(k.letter->title) != stored) continue;
    const std::string path = wastebasketDirectory() + "/" + *n;
    BroughtBack back;
    if (!bringBackKeptText(path, k.bytes, back, err)) return exitTransferRefused;
    // After the save, its commit point: a run killed in between finds the letter back already
    // and only removes the file.
    if (!removeFromWastebasket(path) || !flushFolder(wastebasketDirectory())) {
      std::fprintf(err, "letters: %s: its letter is back, but the file could not be removed: %s\n",
                   printableText(path).c_str(), std::strerror(errno));
      return exitTransferRefused;
    }
    std::fprintf(out, "\"%s\": %s\n", shown(trimmed(stored)).c_str(), back.said.c_str());
    return exitTransferDone;
  }
  std::fprintf(err, "letters: no letter titled \"%s\" is in the wastebasket; %s --undelete lists what is\n",
               shown(trimmed(stored)).c_str(), ownCommand().c_str());
  return exitTransferRefused;
}

int purgeWastebasket(long days, std::FILE* out, std::FILE* err) {
  std::time_t before = std::time(nullptr) - days * 24L * 60 * 60;
  try {
    LibraryLock lock;
    size_t removed = 0, failed = 0;
    for (const std::string& name : wastebasketNames()) {
      if (deletedAt(name) >= before) continue;
      if (removeFromWastebasket(wastebasketDirectory() + "/" + name)) ++removed;
      else ++failed;
    }
    if (removed > 0) flushFolder(wastebasketDirectory());
    std::fprintf(out, "%zu letter%s deleted more than %ld day%s ago removed from the wastebasket\n", removed,
                 removed == 1 ? "" : "s", days, days == 1 ? "" : "s");
    if (failed > 0) {
      std::fprintf(err, "letters: %zu file%s of %s could not be removed\n", failed, failed == 1 ? "" : "s",
                   printableText(wastebasketDirectory()).c_str());
      return exitTransferRefused;
    }
    return exitTransferDone;
  } catch (const RaisedError& e) {
    std::fprintf(err, "letters: the wastebasket was not emptied: %s (error %d)\n", codeMeaning(e.code).c_str(), e.code);
    return exitTransferRefused;
  }
}
