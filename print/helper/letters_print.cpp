// letters-print: the program's printer output (code page 437 text, CR LF line ends, form feeds)
// drawn as a PDF and, for a print, sent to a queue of the print server. The program starts it
// once for each print job, so that the program itself loads none of the libraries it needs.
//
//   letters-print --pdf [--title TITLE] [--font FAMILY] < OUTPUT > FILE.pdf
//       the PDF on standard output, on the paper of this machine (PAPERSIZE, /etc/papersize,
//       the locale); exit status 0, or 1 with the reason on standard error
//   letters-print --list
//       the print server's queues on standard output, its default one first, one a line
//   letters-print --queue QUEUE --title TITLE [--font FAMILY] [--copies N]   (program on fd 3)
//   letters-print --file PATH --title TITLE [--font FAMILY]                  (program on fd 3)
//       the job: descriptor 3 is a socket to the program, on which this writes one line,
//       "ready" once the job is created or "refused REASON"; the program then writes its
//       output on standard input and, when the letter or F10 ends it, "end" on the socket
//       and closes standard input; this draws the PDF, sends it and writes "printed" or
//       "refused REASON". Input that ends without "end" (the program ended on its way) cancels
//       the job; so does output that holds no sheet (stopped before its first line), which is
//       "printed" with nothing sent. N copies go as one job with the copies attribute. With
//       --file the job is a PDF file on this machine's paper instead, written whole at PATH
//       (a temporary beside it, then a rename) once the output has ended.
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "print/helper/pdf_pages.h"
#include "print/helper/queue_job.h"
#include "print/printed_pages.h"

namespace {
constexpr int programSocket = 3;
// Far more than a letter of 150 lines prints (some 15 KB): a batch of letters for an address
// list is one job too, of some thousands of pages at most.
constexpr size_t inputLimit = 64 * 1024 * 1024;

// Everything on a descriptor up to its end; false on a read error or past the limit.
bool readAll(int fd, std::string& out) {
  char buffer[16384];
  for (;;) {
    ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR && !stopRequested()) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buffer, static_cast<size_t>(n));
    if (out.size() > inputLimit) return false;
  }
}

bool writeAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t n = ::write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

void tell(const std::string& line) {
  std::string text = line + "\n";
  ::send(programSocket, text.data(), text.size(), MSG_NOSIGNAL);
}

// One line of a reason: no line ends inside it.
std::string oneLine(std::string s) {
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}

int usage() {
  std::fputs("usage: letters-print --pdf [--title TITLE] [--font FAMILY]\n"
             "       letters-print --list\n"
             "       letters-print --queue QUEUE --title TITLE [--font FAMILY] [--copies N]\n"
             "       letters-print --file PATH --title TITLE [--font FAMILY]\n",
             stderr);
  return 2;
}

int listPrinters() {
  std::string names, why;
  if (!listQueues(names, why)) {
    std::fprintf(stderr, "letters-print: %s\n", why.c_str());
    return 1;
  }
  return writeAll(1, names) ? 0 : 1;
}

// The bytes at path, whole or not at all.
bool replaceWhole(const std::string& path, const std::string& bytes, std::string& why) {
  std::string temporary = path + ".tmp-XXXXXX";
  int fd = ::mkstemp(temporary.data());
  if (fd < 0) {
    why = path + ": " + std::strerror(errno);
    return false;
  }
  bool written = writeAll(fd, bytes) && ::fsync(fd) == 0;
  int err = errno;
  written = ::close(fd) == 0 && written;
  if (!written || ::rename(temporary.c_str(), path.c_str()) != 0) {
    why = path + ": " + std::strerror(written ? errno : err);
    ::unlink(temporary.c_str());
    return false;
  }
  return true;
}

// The printer output of a job, all of it, once the program has said "end" on the socket. False
// when the job was stopped (SIGTERM), abandoned or too long; the program is told why unless
// it stopped the job itself.
bool takeJobOutput(std::string& output) {
  bool whole = readAll(0, output);
  std::string word;
  char c;
  while (!stopRequested() && ::read(programSocket, &c, 1) == 1 && c != '\n') word += c;
  if (stopRequested()) return false;
  if (!whole || word != "end") {
    tell("refused " + std::string(whole ? "the job was abandoned" : "the job is too long"));
    return false;
  }
  return true;
}

// A print into a PDF file: the same exchange with the program as a queue's job.
int printFile(const std::string& path, PdfSettings settings) {
  ::setsid();
  stopWaitingOnSignal();
  tell("ready");
  std::string output;
  if (!takeJobOutput(output)) return 1;
  const std::vector<PrintedSheet> sheets = printedSheets(output);
  if (sheets.empty()) {
    tell("printed " + path);
    return 0;
  }
  settings.paper = defaultPaper();
  std::string why;
  std::string pdf = pdfOfSheets(sheets, settings, why);
  if (pdf.empty() || stopRequested() || !replaceWhole(path, pdf, why)) {
    tell("refused " + oneLine(why.empty() ? "stopped" : why));
    return 1;
  }
  tell("printed " + path);
  return 0;
}

int writePdf(PdfSettings settings) {
  std::string output;
  if (!readAll(0, output)) {
    std::fputs("letters-print: the printer output cannot be read, or is too long\n", stderr);
    return 1;
  }
  settings.paper = defaultPaper();
  std::string why;
  std::string pdf = pdfOfSheets(printedSheets(output), settings, why);
  if (pdf.empty() || !writeAll(1, pdf)) {
    std::fprintf(stderr, "letters-print: %s\n", pdf.empty() ? why.c_str() : std::strerror(errno));
    return 1;
  }
  return 0;
}

int printJob(const std::string& queue, PdfSettings settings, int copies) {
  // Nothing here may reach the program's terminal: no controlling terminal, no signals of its.
  ::setsid();
  // The program ends a print it stops with SIGTERM: the job is cancelled (when the server
  // created it) and nothing of it prints.
  stopWaitingOnSignal();
  std::string why;
  QueueJob job;
  if (!createJob(job, queue, settings.title, why, copies)) {
    cancelJob(job);
    tell("refused " + oneLine(why));
    return 1;
  }
  tell("ready");
  std::string output;
  if (!takeJobOutput(output)) {
    cancelJob(job);
    return 1;
  }
  const std::vector<PrintedSheet> sheets = printedSheets(output);
  if (sheets.empty()) {
    // Stopped before its first line: a PDF of it would be one blank sheet. Nothing to print.
    cancelJob(job);
    tell("printed " + job.queue);
    return 0;
  }
  settings.paper = job.paper;
  std::string pdf = pdfOfSheets(sheets, settings, why);
  if (pdf.empty()) {
    cancelJob(job);
    tell("refused " + oneLine(why));
    return 1;
  }
  if (stopRequested() || !sendDocument(job, settings.title, pdf, why)) {
    cancelJob(job);
    tell("refused " + oneLine(why));
    return 1;
  }
  tell("printed " + job.queue);
  return 0;
}
}  // namespace

int main(int argc, char** argv) {
  std::signal(SIGPIPE, SIG_IGN);
  std::vector<std::string> args(argv + 1, argv + argc);
  PdfSettings settings;
  std::string queue, file;
  bool pdf = false, list = false;
  int copies = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    bool hasValue = i + 1 < args.size();
    if (a == "--pdf") pdf = true;
    else if (a == "--list") list = true;
    else if (a == "--queue" && hasValue) queue = args[++i];
    else if (a == "--file" && hasValue) file = args[++i];
    else if (a == "--copies" && hasValue) copies = std::atoi(args[++i].c_str());
    else if (a == "--title" && hasValue) settings.title = args[++i];
    else if (a == "--font" && hasValue) settings.font = args[++i];
    else return usage();
  }
  if (pdf + list + !queue.empty() + !file.empty() != 1 || copies < 1 || copies > 99) return usage();
  if (list) return listPrinters();
  int status = pdf ? writePdf(settings) : !file.empty() ? printFile(file, settings) : printJob(queue, settings, copies);
  releaseFontCaches();
  return status;
}
