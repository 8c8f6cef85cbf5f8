#include "print/letter_pdf.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "library/import_export.h"
#include "print/print_helper.h"
#include "print/print_queue.h"
#include "platform/text/printable_text.h"
#include "print/page_layout.h"
#include "print/printed_pages.h"

namespace {

// Removes what a killed --pdf onto `path` left beside it: "NAME.tmp-PID" files of processes
// that no longer run (a running one's temporary is in use).
void removeKilledTemporaries(const std::string& path) {
  size_t slash = path.rfind('/');
  const std::string folder = slash == std::string::npos ? "./" : path.substr(0, slash + 1);
  const std::string prefix = (slash == std::string::npos ? path : path.substr(slash + 1)) + ".tmp-";
  DIR* d = ::opendir(folder.c_str());
  if (d == nullptr) return;
  std::vector<std::string> dead;
  while (dirent* e = ::readdir(d)) {
    std::string_view name = e->d_name;
    if (!name.starts_with(prefix)) continue;
    std::string_view digits = name.substr(prefix.size());
    if (digits.empty() || digits.size() > 9 || digits.find_first_not_of("0123456789") != std::string_view::npos) continue;
    pid_t pid = static_cast<pid_t>(std::stol(std::string(digits)));
    if (pid <= 0 || pid == ::getpid() || ::kill(pid, 0) == 0 || errno != ESRCH) continue;
    dead.emplace_back(name);
  }
  ::closedir(d);
  for (const std::string& name : dead) {
    const std::string left = folder + name;
    struct stat st{};
    if (::lstat(left.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(left.c_str());
  }
}

// The open file descriptor a name of this process's own descriptors stands for:
// /dev/stdout, /dev/stderr, /dev/fd/N, /proc/self/fd/N.
std::optional<int> ownDescriptor(const std::string& path) {
  if (path == "/dev/stdout") return 1;
  if (path == "/dev/stderr") return 2;
  for (std::string_view prefix : {"/dev/fd/", "/proc/self/fd/"}) {
    if (!path.starts_with(prefix)) continue;
    std::string digits = path.substr(prefix.size());
    if (digits.empty() || digits.size() > 6 || digits.find_first_not_of("0123456789") != std::string::npos) return std::nullopt;
    return std::stoi(digits);
  }
  return std::nullopt;
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

// Writes the PDF to `path`. Only a plain file (or a new name) is replaced whole, through a
// temporary renamed over it, and a link's target is replaced, never the link. A terminal, a
// FIFO, a pipe or another character device (/dev/stdout, /dev/null) is written into as it
// is: replacing it with a file would take it from everyone else. A block device, a socket or
// a directory is refused.
bool writePdfTo(const std::string& path, const std::string& pdf, std::string& why) {
  // A descriptor of its own (-o /dev/stdout) is written as a shell's redirection set it up.
  if (std::optional<int> fd = ownDescriptor(path); fd && ::fcntl(*fd, F_GETFD) != -1) {
    if (writeAll(*fd, pdf)) return true;
    why = std::strerror(errno);
    return false;
  }
  removeKilledTemporaries(path);
  struct stat st{};
  if (::stat(path.c_str(), &st) != 0) {
    if (errno != ENOENT) {
      why = std::strerror(errno);
      return false;
    }
    return replaceFileWhole(path, pdf, why);
  }
  if (S_ISREG(st.st_mode)) {
    struct stat link{};
    if (::lstat(path.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
      char target[PATH_MAX];
      if (::realpath(path.c_str(), target) == nullptr) {
        why = std::strerror(errno);
        return false;
      }
      // /dev/stdout and /dev/fd/N lead through /proc: the open file the name stands for is
      // the one to write, whatever file it is.
      if (std::strncmp(target, "/proc/", 6) == 0 || path.starts_with("/dev/") || path.starts_with("/proc/")) {
        int fd = ::open(path.c_str(), O_WRONLY | O_TRUNC | O_CLOEXEC);
        bool ok = fd >= 0 && writeAll(fd, pdf);
        int err = errno;
        if (fd >= 0) ::close(fd);
        if (!ok) why = std::strerror(err);
        return ok;
      }
      return replaceFileWhole(target, pdf, why);
    }
    return replaceFileWhole(path, pdf, why);
  }
  if (S_ISDIR(st.st_mode)) {
    why = "a directory: name a file in it";
    return false;
  }
  if (S_ISBLK(st.st_mode) || S_ISSOCK(st.st_mode) || !(S_ISCHR(st.st_mode) || S_ISFIFO(st.st_mode))) {
    why = S_ISBLK(st.st_mode) ? "a block device: no PDF is written onto a disk"
                              : S_ISSOCK(st.st_mode) ? "a socket: a PDF is written to a file, a pipe or a terminal"
                                                     : "not a file: a PDF is written to a file, a pipe or a terminal";
    return false;
  }
  // A FIFO waits here until a reader opens it, as a shell's redirection does.
  int fd = ::open(path.c_str(), O_WRONLY | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) {
    why = std::strerror(errno);
    return false;
  }
  bool ok = writeAll(fd, pdf);
  int err = errno;
  ::close(fd);
  if (!ok) why = std::strerror(err);
  return ok;
}

}  // namespace

bool putPdf(const std::string& target, const std::string& pdf, std::FILE* out, std::FILE* err) {
  if (target == "-") {
    if (std::fwrite(pdf.data(), 1, pdf.size(), out) == pdf.size() && std::fflush(out) == 0) return true;
    std::fprintf(err, "letters: standard output cannot take the PDF\n");
    return false;
  }
  std::string why;
  if (writePdfTo(target, pdf, why)) return true;
  std::fprintf(err, "letters: %s: %s\n", printableText(target).c_str(), printableText(why).c_str());
  return false;
}

int writeLetterPdf(const PdfRequest& request, std::FILE* out, std::FILE* err) {
  NamedLetter letter;
  if (readNamedLetter(request.kinds, request.selector, letter, err) != exitTransferDone) return exitTransferRefused;
  std::string title = printedText(letter.title);
  title.erase(title.find_last_not_of(' ') + 1);
  std::string pdf, why;
  if (!runPrintHelper({"--pdf", "--title", title, "--font", printerSetting().font},
                      letterPrinterOutput(letter.letter, letter.lines, true), pdf, why)) {
    std::fprintf(err, "letters: %s: no PDF made: %s\n", printableText(request.selector).c_str(),
                 printableText(why).c_str());
    return exitTransferRefused;
  }
  return putPdf(request.output, pdf, out, err) ? exitTransferDone : exitTransferRefused;
}
