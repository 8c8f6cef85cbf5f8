#include "print/helper/queue_job.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <sstream>
#include <vector>
#include <csignal>
#include <cstring>

namespace {
constexpr int connectPatienceMs = 10000;  // a server that does not answer the connection
// Seconds for each answer of a connected server: one that accepts the connection and never
// answers is given up after this.
constexpr int answerPatience = 10;
constexpr int cancelPatienceMs = 1500;  // the cancel of a stopped job: the program does not wait longer
constexpr double waitSlice = 0.1;       // how often a wait for the server looks at the stop

using Clock = std::chrono::steady_clock;

// Set by SIGTERM. The connect reads it too (libcups's cancel flag of httpConnect2).
volatile sig_atomic_t stopped = 0;
int connectCancel = 0;
bool cancelling = false;
Clock::time_point deadline;

void onTerm(int) {
  stopped = 1;
  connectCancel = 1;
}

// The patience for the next request starts now.
void startWait(int ms = answerPatience * 1000) { deadline = Clock::now() + std::chrono::milliseconds(ms); }

// libcups asks this each time a slice of a wait runs out: wait on (1) until the answer's
// patience is over or the print is stopped; a cancel is the one request a stopped job still makes.
int keepWaiting(http_t*, void* data) {
  if (stopped && !cancelling) return 0;
  if (Clock::now() >= deadline) {
    static_cast<QueueJob*>(data)->silent = true;
    return 0;
  }
  return 1;
}

// Nobody can type a password here: the helper has no terminal.
const char* noPassword(const char*) { return nullptr; }

std::string serverName() {
  std::string s = cupsServer();
  if (!s.empty() && s[0] != '/') s += ":" + std::to_string(ippPort());
  return s;
}

std::string silence() {
  return "the print server " + serverName() + " does not answer (waited " + std::to_string(answerPatience) + " s)";
}

std::string lastError() {
  const char* text = cupsLastErrorString();
  return text && *text ? text : ippErrorString(cupsLastError());
}

const char* option(const cups_dest_t* dest, const char* name) {
  return cupsGetOption(name, dest->num_options, dest->options);
}

// The queue's state as the server has it now: stopped or not, accepting jobs or not, and the
// message it keeps with them (what cupsdisable -r or cupsreject -r said).
struct QueueState {
  bool stopped = false;
  bool accepting = true;
  std::string message;
};

QueueState queueState(http_t* http, const cups_dest_t* dest) {
  QueueState state;
  const char* s = option(dest, "printer-state");
  const char* a = option(dest, "printer-is-accepting-jobs");
  state.stopped = s && std::strcmp(s, "5") == 0;
  state.accepting = !(a && std::strcmp(a, "false") == 0);
  const char* uri = option(dest, "printer-uri-supported");
  if (uri == nullptr) return state;
  static const char* const wanted[] = {"printer-state", "printer-is-accepting-jobs", "printer-state-message"};
  ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 3, nullptr, wanted);
  ipp_t* answer = cupsDoRequest(http, request, "/");
  if (answer == nullptr) return state;
  if (ipp_attribute_t* at = ippFindAttribute(answer, "printer-state", IPP_TAG_ENUM))
    state.stopped = ippGetInteger(at, 0) == IPP_PSTATE_STOPPED;
  if (ipp_attribute_t* at = ippFindAttribute(answer, "printer-is-accepting-jobs", IPP_TAG_BOOLEAN))
    state.accepting = ippGetBoolean(at, 0) != 0;
  if (ipp_attribute_t* at = ippFindAttribute(answer, "printer-state-message", IPP_TAG_TEXT))
    if (const char* m = ippGetString(at, 0, nullptr)) state.message = m;
  ippDelete(answer);
  return state;
}

// The first request: does the server answer at all? (libcups's own lookup of a queue, tried
// first, goes on to other connections of its own, which wait on a silent server for a minute.)
// A Get-Printer-Attributes of the queue, or the server's default; what the answer says is left to
// the lookup that follows.
bool serverAnswers(QueueJob& job, const std::string& queue) {
  const bool byDefault = queue == "default";
  ipp_t* request = ippNewRequest(byDefault ? IPP_OP_CUPS_GET_DEFAULT : IPP_OP_GET_PRINTER_ATTRIBUTES);
  if (!byDefault) {
    char uri[HTTP_MAX_URI];
    httpAssembleURIf(HTTP_URI_CODING_ALL, uri, sizeof uri, "ipp", nullptr, "localhost", ippPort(), "/printers/%s",
                     queue.c_str());
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  }
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", nullptr, "printer-name");
  startWait();
  ipp_t* answer = cupsDoRequest(job.http, request, "/");
  ippDelete(answer);
  return !job.silent && !stopped;
}

// A paper size by the name a server or a PPD gives it (iso_a4_210x297mm, a4, A4, Letter).
bool paperOfName(const char* name, PaperSize& paper) {
  if (name == nullptr || *name == '\0') return false;
  pwg_media_t* media = pwgMediaForPWG(name);
  if (media == nullptr) media = pwgMediaForLegacy(name);
  if (media == nullptr) media = pwgMediaForPPD(name);
  if (media == nullptr || media->width <= 0 || media->length <= 0) return false;
  paper = paperOfHundredthsMm(media->width, media->length);
  return true;
}

// The default page size the queue's PPD names (*DefaultPageSize), or empty: the queue has none.
std::string ppdDefaultPageSize(http_t* http, const std::string& queue) {
  int fd = ::memfd_create("queue.ppd", MFD_CLOEXEC);
  if (fd < 0) return {};
  std::string ppd;
  if (cupsGetFd(http, ("/printers/" + queue + ".ppd").c_str(), fd) == HTTP_STATUS_OK) {
    char buffer[16384];
    ::lseek(fd, 0, SEEK_SET);
    for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0 && ppd.size() < 4 * 1024 * 1024;)
      ppd.append(buffer, static_cast<size_t>(n));
  }
  ::close(fd);
  const std::string key = "*DefaultPageSize:";
  std::istringstream lines(ppd);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind(key, 0) != 0) continue;
    size_t from = line.find_first_not_of(" \t", key.size());
    size_t to = line.find_last_not_of(" \t\r");
    if (from != std::string::npos && to >= from) return line.substr(from, to - from + 1);
  }
  return {};
}

// The paper the queue prints on: its media-default, else the default page size of its PPD, else
// the first of its media-supported, else this machine's paper (defaultPaper()).
PaperSize queuePaper(QueueJob& job) {
  PaperSize paper;
  const char* uri = option(job.dest, "printer-uri-supported");
  std::string supported;
  if (uri != nullptr) {
    static const char* const wanted[] = {"media-default", "media-supported"};
    ipp_t* request = ippNewRequest(IPP_OP_GET_PRINTER_ATTRIBUTES);
    ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
    ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 2, nullptr, wanted);
    startWait();
    ipp_t* answer = cupsDoRequest(job.http, request, "/");
    std::string byDefault;
    if (ipp_attribute_t* at = ippFindAttribute(answer, "media-default", IPP_TAG_ZERO))
      if (const char* m = ippGetString(at, 0, nullptr)) byDefault = m;
    if (ipp_attribute_t* at = ippFindAttribute(answer, "media-supported", IPP_TAG_ZERO))
      if (const char* m = ippGetString(at, 0, nullptr)) supported = m;
    ippDelete(answer);
    if (paperOfName(byDefault.c_str(), paper)) return paper;
  }
  startWait();
  if (paperOfName(ppdDefaultPageSize(job.http, job.queue).c_str(), paper)) return paper;
  if (paperOfName(supported.c_str(), paper)) return paper;
  return defaultPaper();
}

std::string withMessage(const QueueState& state) {
  return state.message.empty() ? std::string() : ": " + state.message;
}
}  // namespace

QueueJob::~QueueJob() {
  if (info) cupsFreeDestInfo(info);
  if (dest) cupsFreeDests(1, dest);
  if (http) httpClose(http);
}

void stopWaitingOnSignal() {
  struct sigaction on{};
  on.sa_handler = onTerm;
  sigemptyset(&on.sa_mask);
  ::sigaction(SIGTERM, &on, nullptr);  // no SA_RESTART: a blocked read returns
}

bool stopRequested() { return stopped != 0; }

bool listQueues(std::string& names, std::string& why) {
  // Asked while the print question waits: a few seconds for each answer, not a print's patience.
  constexpr int listPatienceMs = 3000;
  cupsSetPasswordCB(noPassword);
  QueueJob job;
  job.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, listPatienceMs,
                          &connectCancel);
  if (job.http == nullptr) {
    why = "the print server " + serverName() + " cannot be reached";
    return false;
  }
  httpSetTimeout(job.http, waitSlice, keepWaiting, &job);
  static const char* const wanted[] = {"printer-name"};
  std::vector<std::string> queues;
  std::string byDefault;
  startWait(listPatienceMs);
  ipp_t* request = ippNewRequest(IPP_OP_CUPS_GET_DEFAULT);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
  ipp_t* answer = cupsDoRequest(job.http, request, "/");
  if (ipp_attribute_t* at = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME))
    if (const char* n = ippGetString(at, 0, nullptr)) byDefault = n;
  ippDelete(answer);
  if (job.silent) {
    why = silence();
    return false;
  }
  startWait(listPatienceMs);
  request = ippNewRequest(IPP_OP_CUPS_GET_PRINTERS);
  ippAddStrings(request, IPP_TAG_OPERATION, IPP_TAG_KEYWORD, "requested-attributes", 1, nullptr, wanted);
  answer = cupsDoRequest(job.http, request, "/");
  for (ipp_attribute_t* at = ippFindAttribute(answer, "printer-name", IPP_TAG_NAME); at != nullptr;
       at = ippFindNextAttribute(answer, "printer-name", IPP_TAG_NAME))
    if (const char* n = ippGetString(at, 0, nullptr)) queues.push_back(n);
  ippDelete(answer);
  if (job.silent) {
    why = silence();
    return false;
  }
  if (!byDefault.empty()) names += byDefault + "\n";
  for (const std::string& q : queues)
    if (q != byDefault) names += q + "\n";
  return true;
}

bool createJob(QueueJob& job, const std::string& queue, const std::string& title, std::string& why, int copies) {
  cupsSetPasswordCB(noPassword);
  job.http = httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, connectPatienceMs,
                          &connectCancel);
  if (job.http == nullptr) {
    why = stopped ? "stopped" : "the print server " + serverName() + " cannot be reached";
    return false;
  }
  httpSetTimeout(job.http, waitSlice, keepWaiting, &job);
  const bool byDefault = queue == "default";
  if (!serverAnswers(job, queue)) {
    why = stopped ? "stopped" : silence();
    return false;
  }
  startWait();
  job.dest = cupsGetNamedDest(job.http, byDefault ? nullptr : queue.c_str(), nullptr);
  if (stopped) {
    why = "stopped";
    return false;
  }
  if (job.dest == nullptr) {
    ipp_status_t status = cupsLastError();
    if (job.silent)
      why = silence();
    else if (status == IPP_STATUS_ERROR_SERVICE_UNAVAILABLE || status == IPP_STATUS_ERROR_INTERNAL)
      why = "the print server " + serverName() + " does not answer (" + lastError() + ")";
    else if (byDefault)
      why = "the print server " + serverName() + " has no default queue";
    else
      why = "the print server " + serverName() + " has no queue \"" + queue + "\"";
    return false;
  }
  job.queue = job.dest->name;
  startWait();
  const QueueState state = queueState(job.http, job.dest);
  if (state.stopped) {
    why = "queue \"" + job.queue + "\" is stopped" + withMessage(state);
    return false;
  }
  if (!state.accepting) {
    why = "queue \"" + job.queue + "\" is not accepting jobs" + withMessage(state);
    return false;
  }
  startWait();
  job.info = cupsCopyDestInfo(job.http, job.dest);
  job.paper = queuePaper(job);
  startWait();
  // More than one copy: one job whose copies attribute the server prints them by.
  cups_option_t* options = nullptr;
  int optionCount = copies > 1 ? cupsAddOption("copies", std::to_string(copies).c_str(), 0, &options) : 0;
  ipp_status_t created =
      cupsCreateDestJob(job.http, job.dest, job.info, &job.id, title.c_str(), optionCount, options);
  cupsFreeOptions(optionCount, options);
  if (stopped) {
    why = "stopped";
    return false;
  }
  if (created > IPP_STATUS_OK_CONFLICTING || job.id <= 0) {
    why = job.silent ? "the print server " + serverName() + " does not answer (waited " +
                           std::to_string(answerPatience) + " s)"
                     : "queue \"" + job.queue + "\" refused the job (" + lastError() + ")";
    job.id = 0;
    return false;
  }
  return true;
}

bool sendDocument(QueueJob& job, const std::string& title, const std::string& pdf, std::string& why) {
  startWait();
  http_status_t started =
      cupsStartDestDocument(job.http, job.dest, job.info, job.id, title.c_str(), CUPS_FORMAT_PDF, 0, nullptr, 1);
  bool sent = started == HTTP_STATUS_CONTINUE &&
              cupsWriteRequestData(job.http, pdf.data(), pdf.size()) == HTTP_STATUS_CONTINUE;
  ipp_status_t finished = cupsFinishDestDocument(job.http, job.dest, job.info);
  if (stopped) {
    why = "stopped";
    return false;
  }
  if (!sent || finished > IPP_STATUS_OK_CONFLICTING) {
    why = "queue \"" + job.queue + "\" did not take the pages (" + lastError() + ")";
    return false;
  }
  job.id = 0;
  return true;
}

namespace {
ssize_t appendBytes(void* data, ipp_uchar_t* bytes, size_t length) {
  static_cast<std::string*>(data)->append(reinterpret_cast<const char*>(bytes), length);
  return static_cast<ssize_t>(length);
}

// The cancel of a stopped job, sent on a connection of its own and not waited for: the job's
// connection may hold a request the server has not answered (a server that stopped answering
// with the pages in its hands), and the program gives the helper a moment only. Whatever the
// server has not read yet it reads in order when it goes on, and the job is cancelled there.
void sendCancel(const QueueJob& job) {
  const char* uri = option(job.dest, "printer-uri-supported");
  if (uri == nullptr) return;
  ipp_t* request = ippNewRequest(IPP_OP_CANCEL_JOB);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_URI, "printer-uri", nullptr, uri);
  ippAddInteger(request, IPP_TAG_OPERATION, IPP_TAG_INTEGER, "job-id", job.id);
  ippAddString(request, IPP_TAG_OPERATION, IPP_TAG_NAME, "requesting-user-name", nullptr, cupsUser());
  std::string body;
  ippSetState(request, IPP_STATE_IDLE);
  const bool built = ippWriteIO(&body, appendBytes, 1, nullptr, request) == IPP_STATE_DATA;
  ippDelete(request);
  if (!built) return;
  http_t* http =
      httpConnect2(cupsServer(), ippPort(), nullptr, AF_UNSPEC, cupsEncryption(), 1, cancelPatienceMs / 5, nullptr);
  if (http == nullptr) return;
  httpClearFields(http);
  httpSetField(http, HTTP_FIELD_CONTENT_TYPE, "application/ipp");
  httpSetLength(http, body.size());
  if (httpPost(http, "/") == 0) httpWrite2(http, body.data(), body.size());
  httpFlushWrite(http);
  httpClose(http);
}
}  // namespace

void cancelJob(QueueJob& job) {
  cancelling = true;
  startWait(cancelPatienceMs);
  if (job.id > 0 && stopped) sendCancel(job);
  else if (job.id > 0) cupsCancelDestJob(job.http, job.dest, job.id);
  job.id = 0;
}
