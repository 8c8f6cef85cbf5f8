#include "print/printer.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <chrono>
#include <csignal>
#include <ctime>
#include <string>
#include <vector>

#include "platform/files/errors.h"
#include "platform/process/exit_notes.h"
#include "platform/terminal/keyboard.h"
#include "print/print_helper.h"
#include "print/print_queue.h"
#include "print/printed_pages.h"
#include "print/printer_choice.h"
#include "platform/text/printable_text.h"
#include "platform/files/record_file.h"

namespace {
int printerFd = -1;
PrintHelper helper;  // at work while the printer is a print queue

using Clock = std::chrono::steady_clock;
constexpr auto openPatience = std::chrono::seconds(3);   // a spooler that is not reading yet
constexpr auto writePatience = std::chrono::seconds(5);  // a printer that stopped taking output
// The print server: reaching it and creating the job, then taking and queueing the pages.
constexpr auto queueOpenPatience = std::chrono::seconds(30);
constexpr auto queueFinishPatience = std::chrono::seconds(60);
constexpr int waitSliceMs = 50;

void sleepSlice() {
  timespec t{0, waitSliceMs * 1000000L};
  ::nanosleep(&t, nullptr);
}

// Lets go of the printer; a helper still at work (stop) is told to cancel its job and end.
void closePrinter(bool stop = false) {
  if (helper.pid > 0) {
    printerFd = -1;  // the helper's input, closed with it
    endPrintHelper(helper, stop);
  }
  if (printerFd >= 0) ::close(printerFd);
  printerFd = -1;
}

// The printer is refused: "not ready" in the box with the reason beside it, and the reason
// again when the program ends (its control characters escaped: a link's target or a print
// server's message can hold any byte).
[[noreturn]] void refuse(const std::string& reason, std::source_location w, int code = errDeviceUnavailable) {
  closePrinter();
  noteAtExit("printer not ready: " + printableText(reason));
  setFailureReason(reason);
  raiseError(code, w);
}

// One line the helper writes on its socket; empty when it ended without one or took longer
// than the patience. Waits in short slices, so that trapped keys still act.
std::string helperAnswer(std::chrono::steady_clock::duration patience) {
  std::string line;
  auto start = Clock::now();
  for (;;) {
    char c;
    ssize_t n = ::recv(helper.control, &c, 1, MSG_DONTWAIT);
    if (n == 1) {
      if (c == '\n') return line;
      line += c;
      continue;
    }
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EINTR)) return line;
    if (Clock::now() - start >= patience) return {};
    beforeWait(Wait::Printer);
    pollfd p{helper.control, POLLIN, 0};
    ::poll(&p, 1, waitSliceMs);
    checkTraps();
  }
}

// What the helper's answer means: nothing for the expected word, else the refusal's reason.
std::string refusalIn(const std::string& answer, std::string_view expected, std::string_view silence) {
  if (answer.rfind(expected, 0) == 0) return {};
  if (answer.rfind("refused ", 0) == 0) return answer.substr(8);
  return std::string(silence);
}

[[noreturn]] void fail(int code, std::source_location w) {
  if (helper.pid > 0) {
    // The helper stopped reading: it has said why, or it ended.
    std::string answer = helperAnswer(std::chrono::milliseconds(500));
    std::string reason = answer.rfind("refused ", 0) == 0 ? answer.substr(8)
                         : code == errDeviceTimeout
                             ? "the print helper took nothing for " + std::to_string(writePatience.count()) + " seconds"
                             : "the print helper ended in the middle of the job";
    refuse(reason, w, code);
  }
  if (code == errDeviceTimeout) refuse("LPT1 took nothing for " + std::to_string(writePatience.count()) + " seconds", w, code);
  refuse(std::string("LPT1 cannot be written: ") + std::strerror(errno), w, code);
}

// One write with SIGPIPE held back: a spooler that closes its end of the FIFO gives EPIPE
// here instead of ending the program.
ssize_t writeQuietly(const char* bytes, size_t count) {
  sigset_t pipeSignal, old;
  sigemptyset(&pipeSignal);
  sigaddset(&pipeSignal, SIGPIPE);
  pthread_sigmask(SIG_BLOCK, &pipeSignal, &old);
  ssize_t n = ::write(printerFd, bytes, count);
  int err = errno;
  if (n < 0 && err == EPIPE && !sigismember(&old, SIGPIPE)) {
    timespec none{0, 0};
    while (sigtimedwait(&pipeSignal, nullptr, &none) == SIGPIPE) {
    }
  }
  pthread_sigmask(SIG_SETMASK, &old, nullptr);
  errno = err;
  return n;
}

// Sends all bytes. While the printer does not take them, waits for it in short slices so
// that the stop key (a trap) still acts, and gives up when nothing moved for a while.
void send(std::string_view bytes, std::source_location w) {
  if (printerFd < 0) printerOpen("", w);
  size_t done = 0;
  auto lastProgress = Clock::now();
  while (done < bytes.size()) {
    ssize_t n = writeQuietly(bytes.data() + done, bytes.size() - done);
    if (n > 0) {
      done += static_cast<size_t>(n);
      lastProgress = Clock::now();
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno != EAGAIN) fail(printerErrorCode(errno), w);
    if (Clock::now() - lastProgress >= writePatience) fail(errDeviceTimeout, w);
    beforeWait(Wait::Printer);
    pollfd p{printerFd, POLLOUT, 0};
    ::poll(&p, 1, waitSliceMs);
    checkTraps();
  }
}
}  // namespace

namespace {
// LPT1 when it is a link: kept only when it leads to a character device, a printer port. A link
// to a file would append the pages to whatever file another user of the package pointed it
// at, so what it leads to is looked at through a handle that opens nothing for reading or
// writing (O_PATH), and only a character device is then opened for writing, through that very
// handle: a link changed meanwhile cannot send the open elsewhere.
void openThroughLink(const std::string& host, std::source_location w) {
  std::string target = linkTarget("LPT1");
  int handle;
  do handle = ::open(host.c_str(), O_PATH | O_CLOEXEC);
  while (handle < 0 && errno == EINTR);
  if (handle < 0) refuse("LPT1 is a link to " + target + ", which cannot be opened: " + std::strerror(errno), w);
  struct stat st{};
  bool port = ::fstat(handle, &st) == 0 && S_ISCHR(st.st_mode);
  if (!port) {
    ::close(handle);
    refuse("LPT1 is a link to " + target + ", which is not a printer port (a character device)", w);
  }
  const std::string self = "/proc/self/fd/" + std::to_string(handle);
  int fd;
  do fd = ::open(self.c_str(), O_WRONLY | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  while (fd < 0 && errno == EINTR);
  int err = errno;
  ::close(handle);
  if (fd < 0) refuse("LPT1 is a link to " + target + ", which cannot be opened: " + std::strerror(err), w);
  printerFd = fd;
}

// A job of a print queue: the helper started, the queue checked and the job created before the
// first line.
void openQueue(const PrinterSetting& setting, std::string_view jobTitle, std::source_location w, int copies = 1,
               const std::string& pdfFile = "") {
  std::string why;
  std::vector<std::string> arguments = {"--title", std::string(jobTitle), "--font", setting.font};
  if (!pdfFile.empty()) {
    arguments.insert(arguments.begin(), {"--file", pdfFile});
  } else {
    arguments.insert(arguments.begin(), {"--queue", setting.queue});
    if (copies > 1) arguments.insert(arguments.end(), {"--copies", std::to_string(copies)});
  }
  if (!startPrintHelper(arguments, helper, why)) refuse(why, w);
  std::string answer = helperAnswer(queueOpenPatience);
  std::string reason = refusalIn(answer, "ready",
                                 "the print server gave no answer within " +
                                     std::to_string(queueOpenPatience.count()) + " seconds");
  if (!reason.empty()) refuse(reason, w, answer.empty() ? errDeviceTimeout : errDeviceUnavailable);
  printerFd = helper.input;
}

void openLpt1(std::source_location w) {
  std::string host;
  try {
    host = hostPathOf("LPT1", w);
  } catch (const RaisedError&) {
    raiseError(errDeviceUnavailable, w);
  }
  auto start = Clock::now();
  for (;;) {
    // Never through a link here (O_NOFOLLOW): a plain file is created in the package
    // directory itself or appended to there.
    int fd = ::open(host.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd >= 0) {
      printerFd = fd;
      break;
    }
    if (errno == EINTR) continue;
    if (errno == ELOOP) {
      openThroughLink(host, w);
      return;
    }
    if (errno == EISDIR) refuse("LPT1 is a directory", w);
    // ENXIO: a FIFO whose spooler is not reading yet; give it a moment.
    if (errno != ENXIO) refuse(std::string("LPT1 cannot be opened: ") + std::strerror(errno), w);
    if (Clock::now() - start >= openPatience) refuse("no print spooler reads the FIFO LPT1", w);
    sleepSlice();
    checkTraps();
  }
  // What was opened is what is written to: a plain file, a FIFO, or a device node.
  struct stat st{};
  if (::fstat(printerFd, &st) != 0 ||
      !(S_ISREG(st.st_mode) || S_ISFIFO(st.st_mode) || S_ISCHR(st.st_mode)))
    refuse("LPT1 is neither a file, a FIFO nor a printer port", w);
}
}  // namespace

void printerOpen(std::string_view jobTitle, std::source_location w) {
  beforeWait(Wait::Printer);
  closePrinter();
  takeFailureReason();
  PrinterSetting setting = printerSetting();
  if (const PrintTarget* target = jobTarget()) {
    // The printer chosen at the print question.
    switch (target->printer.kind) {
      case PrinterChoice::Kind::Lpt1: openLpt1(w); return;
      case PrinterChoice::Kind::PdfFile: openQueue(setting, jobTitle, w, 1, jobPdfPath()); return;
      case PrinterChoice::Kind::Queue:
        setting.queue = target->printer.queue;
        openQueue(setting, jobTitle, w, target->copies);
        return;
    }
  }
  if (setting.queue.empty())
    openLpt1(w);
  else
    openQueue(setting, jobTitle, w);
}

void printerLine(std::string_view text, std::source_location w) {
  // A print queue draws the letter's bytes as their glyphs; LPT1 gets them as stored.
  std::string line = helper.pid > 0 ? withGlyphsKept(text) : std::string(text);
  line += "\r\n";
  send(line, w);
}

void printerText(std::string_view text, std::source_location w) { send(text, w); }

void printerFinish(std::source_location w) {
  if (helper.pid <= 0) {
    closePrinter();
    return;
  }
  ::close(helper.input);
  helper.input = printerFd = -1;
  std::string reason = "the print helper ended before the job was sent";
  if (::send(helper.control, "end\n", 4, MSG_NOSIGNAL) == 4)
    reason = refusalIn(helperAnswer(queueFinishPatience), "printed",
                       "the print server took the pages in no " + std::to_string(queueFinishPatience.count()) +
                           " seconds");
  if (!reason.empty()) refuse(reason, w);
  closePrinter();
}

void printerClose() { closePrinter(true); }

bool printerTakesOutput() { return printerFd >= 0; }
