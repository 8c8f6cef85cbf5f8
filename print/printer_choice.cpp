// Choosing the printer and the copies, and keeping the choice for the user.
#include "print/printer_choice.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <fstream>
#include <optional>
#include <sstream>

#include "editor/recovery.h"
#include "print/print_helper.h"
#include "print/print_queue.h"

namespace {
// Empty except while a print has its target set; printerOpen() then falls back to
// printerSetting().
std::optional<PrintTarget> current;
std::string currentPdf;

// A name of the package directory fit for a file name: FNV-1a of its path, in hexadecimal.
std::string packageKey(const std::string& dir) {
  // The product wraps modulo 2^64, which unsigned arithmetic defines. Two paths could still share
  // a key, so the kept file also carries the full path and keptPrintTarget() compares it.
  uint64_t h = 1469598103934665603ull;
  for (unsigned char c : dir) h = (h ^ c) * 1099511628211ull;
  // Sixteen digits and the closing null; the zero padding keeps each key the same length.
  char text[17];
  std::snprintf(text, sizeof text, "%016llx", static_cast<unsigned long long>(h));
  return text;
}

// Applied to queue names from the kept file and from the helper's list alike. Bytes above 127
// pass, so a UTF-8 name is accepted, and the limit of 127 counts bytes, not letters.
bool cleanName(const std::string& s) {
  if (s.empty() || s.size() > 127) return false;
  for (unsigned char c : s)
    if (c <= ' ' || c == 127 || c == '/' || c == '#') return false;
  return true;
}

// The words here must stay in step with the ones keptPrintTarget() reads back: "queue a4" is
// parsed there by dropping its first six characters.
std::string choiceText(const PrinterChoice& c) {
  switch (c.kind) {
    case PrinterChoice::Kind::Queue: return "queue " + c.queue;
    case PrinterChoice::Kind::PdfFile: return "pdf";
    default: return "lpt1";
  }
}

PrintTarget defaultTarget() {
  PrintTarget t;
  PrinterSetting setting = printerSetting();
  if (!setting.queue.empty()) t.printer = {PrinterChoice::Kind::Queue, setting.queue};
  return t;
}
}  // namespace

std::string printerLabel(const PrinterChoice& choice, const std::string& pdfName) {
  switch (choice.kind) {
    case PrinterChoice::Kind::Queue:
      return choice.queue == "default" ? "QUEUE (the server's default)" : "QUEUE " + choice.queue;
    case PrinterChoice::Kind::PdfFile: return "PDF FILE " + pdfName;
    default: return "LPT1";
  }
}

std::string printTargetFile() {
  std::string state = keptStateDirectory();
  return state.empty() ? std::string() : state + "/printer-" + packageKey(packageDirectory()) + ".conf";
}

// Starts from the defaults and replaces only what the file states validly, so an unusable printer
// line still lets a good copies line count. A missing file yields no lines and leaves the package
// empty, which ends at the comparison below.
PrintTarget keptPrintTarget() {
  PrintTarget t = defaultTarget();
  std::string file = printTargetFile();
  if (file.empty()) return t;
  std::ifstream in(file);
  std::string package, printer;
  int copies = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.rfind("package = ", 0) == 0) package = line.substr(10);
    else if (line.rfind("printer = ", 0) == 0) printer = line.substr(10);
    else if (line.rfind("copies = ", 0) == 0) copies = std::atoi(line.c_str() + 9);
  }
  if (package != packageDirectory()) return t;  // another package's (or no) choice
  // The empty braces mean LPT1 and must be assigned, since the default already in t may be a
  // queue.
  if (printer == "lpt1") t.printer = {};
  else if (printer == "pdf") t.printer = {PrinterChoice::Kind::PdfFile, {}};
  else if (printer.rfind("queue ", 0) == 0 && cleanName(printer.substr(6)))
    t.printer = {PrinterChoice::Kind::Queue, printer.substr(6)};
  // atoi gives 0 for text that is no number, which falls outside the range and leaves the default
  // count.
  if (copies >= 1 && copies <= maxCopies) t.copies = copies;
  return t;
}

bool keepPrintTarget(const PrintTarget& target) {
  std::string file = printTargetFile();
  if (file.empty()) return false;
  // The defaults again: nothing kept, so that a later change of the defaults holds.
  const PrintTarget byDefault = defaultTarget();
  if (target.printer == byDefault.printer && target.copies == byDefault.copies) {
    ::unlink(file.c_str());
    return true;
  }
  // The state directory, private to the user, made level by level when missing.
  std::string directory = file.substr(0, file.rfind('/'));
  // For "/home/u" the first search, from index 2, finds the slash at 5 and makes "/home"; the next
  // finds none, so substr takes the whole path and the loop ends after it. Levels that exist
  // already keep their mode.
  for (size_t slash = 1; slash != std::string::npos;) {
    slash = directory.find('/', slash + 1);
    std::string level = directory.substr(0, slash);
    if (::mkdir(level.c_str(), 0700) != 0 && errno != EEXIST) return false;
  }
  const std::string package = packageDirectory();
  // A line break in the path would split the package line, and the reader could never match it
  // again.
  if (package.find('\n') != std::string::npos) return false;
  std::string text = "package = " + package + "\nprinter = " + choiceText(target.printer) +
                     "\ncopies = " + std::to_string(target.copies) + "\n";
  // Whole or not at all: a temporary beside it, then a rename.
  std::string temporary = file + ".tmp-XXXXXX";
  // mkstemp fills in the X's in place, so the string afterwards holds the real name that rename
  // and unlink need.
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) return false;
  bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
  // close stands first so that the descriptor is released even after a failed or short write.
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), file.c_str()) != 0) {
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

std::vector<PrinterChoice> availablePrinters(const PrinterChoice& chosen) {
  std::vector<PrinterChoice> list;
  std::string names, why;
  if (runPrintHelper({"--list"}, "", names, why)) {
    std::istringstream lines(names);
    for (std::string name; std::getline(lines, name);)
      if (cleanName(name)) list.push_back({PrinterChoice::Kind::Queue, name});
  }
  // LPT1 and the PDF file are appended below in any case, so only a queue can be missing. With
  // "a4" chosen and the server listing "a3" and "b5", the result is a4, a3, b5, LPT1, PDF.
  bool listed = chosen.kind != PrinterChoice::Kind::Queue;
  for (const PrinterChoice& c : list) listed = listed || c == chosen;
  if (!listed) list.insert(list.begin(), chosen);
  list.push_back({});
  list.push_back({PrinterChoice::Kind::PdfFile, {}});
  return list;
}

void setJobTarget(const PrintTarget& target, const std::string& pdfPath) {
  current = target;
  currentPdf = pdfPath;
}
void clearJobTarget() { current.reset(); }
// Points into the static above: a later setJobTarget() changes what it shows, and clearJobTarget()
// ends its validity.
const PrintTarget* jobTarget() { return current ? &*current : nullptr; }
const std::string& jobPdfPath() { return currentPdf; }
