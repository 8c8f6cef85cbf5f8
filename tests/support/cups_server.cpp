/*
 * Runs a private cupsd for tests and asks it about its jobs through the ordinary CUPS client
 * tools. The constructor checks the tools, lays out a directory tree under root, writes the
 * configuration and queues there, then starts cupsd until lpstat lists one of its own queues.
 * Later calls either run lpstat or lpadmin with environment() and read their text, or read files
 * under root. They share root, port and pid: port must match the running cupsd, and pid must be -1
 * once that process has been reaped.
 */
#include "support/cups_server.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <algorithm>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/spooler.h"


namespace fs = std::filesystem;

namespace {
// A PDF printer: CUPS's own filters turn each job into PDF (text through texttopdf, then
// pdftopdf), which goes to the device file as it is.
std::string pdfPrinterPpd(const std::string& media) {
  // The media name fills the four Default entries. Only A4 and Letter have sizes below, so another
  // name would give defaults that point at no entry. The cupsFilter2 line ends in "-", which tells
  // CUPS that no printer driver program has to run after the PDF is made.
  return R"PPD(*PPD-Adobe: "4.3"
*FormatVersion: "4.3"
*FileVersion: "1.0"
*LanguageVersion: English
*LanguageEncoding: ISOLatin1
*PCFileName: "PDFFILE.PPD"
*Manufacturer: "Test"
*Product: "(PDF file)"
*ModelName: "PDF file"
*ShortNickName: "PDF file"
*NickName: "PDF file"
*PSVersion: "(3010.000) 0"
*LanguageLevel: "3"
*ColorDevice: False
*DefaultColorSpace: Gray
*FileSystem: False
*LandscapeOrientation: Plus90
*TTRasterizer: Type42
*cupsFilter2: "application/vnd.cups-pdf application/pdf 0 -"
*OpenUI *PageSize/Media Size: PickOne
*OrderDependency: 10 AnySetup *PageSize
*DefaultPageSize: )PPD" + media + R"PPD(
*PageSize A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageSize Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageSize
*OpenUI *PageRegion: PickOne
*OrderDependency: 10 AnySetup *PageRegion
*DefaultPageRegion: )PPD" + media + R"PPD(
*PageRegion A4/A4: "<</PageSize[595 842]>>setpagedevice"
*PageRegion Letter/US Letter: "<</PageSize[612 792]>>setpagedevice"
*CloseUI: *PageRegion
*DefaultImageableArea: )PPD" + media + R"PPD(
*ImageableArea A4/A4: "18 18 577 824"
*ImageableArea Letter/US Letter: "18 18 594 774"
*DefaultPaperDimension: )PPD" + media + R"PPD(
*PaperDimension A4/A4: "595 842"
*PaperDimension Letter/US Letter: "612 792"
)PPD";
}

void write(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A file that is missing or can't be opened reads as an empty string, so logs can be read before
// anything has created them.
std::string read(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool onPath(const std::string& tool) {
  const char* path = std::getenv("PATH");
  std::stringstream dirs(std::string(path ? path : "/usr/bin:/bin") + ":/usr/sbin:/sbin");
  for (std::string d; std::getline(dirs, d, ':');)
    if (!d.empty() && ::access((d + "/" + tool).c_str(), X_OK) == 0) return true;
  return false;
}

std::string cupsdPath() {
  for (const char* p : {"/usr/sbin/cupsd", "/usr/local/sbin/cupsd"})
    if (::access(p, X_OK) == 0) return p;
  // With neither path executable the bare name is returned. The constructor's access() check then
  // looks for it in the working directory, not on PATH, and normally reports cupsd as missing.
  return "cupsd";
}

// A port on 127.0.0.1 that nothing listens on now.
int freePort() {
  // The port is left 0 in bind, so the kernel picks a free one and getsockname reads it back.
  // Closing the socket frees the port again, and another process may take it before cupsd does,
  // which is why the constructor makes several attempts. A failure gives 0.
  int s = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (s < 0) return 0;
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  socklen_t len = sizeof a;
  int port = 0;
  if (::bind(s, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 &&
      ::getsockname(s, reinterpret_cast<sockaddr*>(&a), &len) == 0)
    port = ntohs(a.sin_port);
  ::close(s);
  return port;
}

// Asks without blocking, and reaps the process when it has ended. It gives true only once for a
// process: a later waitpid fails and reads as false, so the caller must set pid to -1 after a true
// result.
bool ended(pid_t pid) {
  int status = 0;
  return ::waitpid(pid, &status, WNOHANG) == pid;
}
}  // namespace

CupsServer::CupsServer(const std::vector<CupsQueue>& queues) {
  // While tools are being checked, problem is a comma-separated list, such as "lp, pdfinfo"; the
  // sentence around it is added afterwards.
  for (const char* tool : {"lp", "lpstat", "pdftotext", "pdftocairo", "pdfinfo"})
    if (!onPath(tool)) problem += std::string(problem.empty() ? "" : ", ") + tool;
  if (::access(cupsdPath().c_str(), X_OK) != 0) problem += std::string(problem.empty() ? "" : ", ") + "cupsd";
  if (!problem.empty()) {
    problem = "not installed: " + problem + " (Debian: cups-daemon cups-client cups-filters poppler-utils)";
    return;
  }
  // Set before the remaining steps, so a later failure shows as installed but not running, and a
  // test can fail on it instead of skipping.
  toolsFound = true;
  if (queues.empty()) {
    problem = "no queues";
    return;
  }

  std::string tmpl = (fs::temp_directory_path() / "letters-cups-XXXXXX").string();
  if (::mkdtemp(tmpl.data()) == nullptr) {
    problem = "no temporary directory";
    return;
  }
  // mkdtemp has replaced the XXXXXX in tmpl by now. On the earlier returns root stays empty, and
  // the destructor then removes nothing.
  root = tmpl;
  // The filters run as the server's own user: they must reach the spool and temporary files.
  ::chmod(root.c_str(), 0755);
  for (const char* d : {"conf", "conf/ppd", "spool", "cache", "state", "log", "tmp", "out"})
    fs::create_directories(root / d);
  ::chmod((root / "tmp").c_str(), 01777);

  // Every path cupsd writes to is moved under root. FileDevice Yes is needed because the queues
  // print to file: URIs, which cupsd otherwise refuses.
  write(root / "conf/cups-files.conf", "ServerRoot " + (root / "conf").string() + "\n" +
                                            "RequestRoot " + (root / "spool").string() + "\n" +
                                            "CacheDir " + (root / "cache").string() + "\n" +
                                            "StateDir " + (root / "state").string() + "\n" +
                                            "TempDir " + (root / "tmp").string() + "\n" +
                                            "AccessLog " + (root / "log/access_log").string() + "\n" +
                                            "ErrorLog " + (root / "log/error_log").string() + "\n" +
                                            "PageLog " + (root / "log/page_log").string() + "\n" +
                                            "Printcap " + (root / "state/printcap").string() + "\n" +
                                            "FileDevice Yes\n");
  std::string printers;
  for (const CupsQueue& q : queues) {
    // ErrorPolicy abort-job makes a failed job end instead of stopping the queue or being retried,
    // so a wait for ended jobs also finishes on failure.
    printers += "<Printer " + q.name + ">\nInfo " + q.name + "\nDeviceURI file://" + output(q.name).string() +
                "\nState Idle\nAccepting Yes\nShared No\nJobSheets none none\nErrorPolicy abort-job\n</Printer>\n";
    // cupsd finds a queue's PPD by the queue's name in conf/ppd. A raw queue gets none, so its
    // jobs aren't converted.
    if (!q.raw) write(root / "conf/ppd" / (q.name + ".ppd"), pdfPrinterPpd(q.media));
  }
  write(root / "conf/printers.conf", printers);

  for (int attempt = 0; attempt < 3 && !answering; ++attempt) {
    // Ends the cupsd of the previous attempt, if it still runs without answering, before port and
    // pid are overwritten.
    stop();
    port = freePort();
    // PreserveJobFiles keeps the spooled files that documents() lists, MaxLogSize 0 turns off log
    // rotation so errorLog() misses nothing, and the open policy lets lpadmin work without a
    // password.
    write(root / "conf/cupsd.conf", "Listen 127.0.0.1:" + std::to_string(port) +
                                        "\nLogLevel info\nMaxLogSize 0\nBrowsing No\nDefaultAuthType None\nPreserveJobFiles Yes\n"
                                        "<Policy default>\n<Limit All>\nOrder allow,deny\nAllow all\n"
                                        "</Limit>\n</Policy>\n");
    std::vector<std::string> args = {cupsdPath(), "-f", "-c", (root / "conf/cupsd.conf").string(), "-s",
                                     (root / "conf/cups-files.conf").string()};
    std::string console = (root / "log/cupsd.out").string();
    pid = startProcess(args, environmentWith({}), console, console, false);
    for (int i = 0; pid > 0 && i < 100 && !answering; ++i) {
      if (ended(pid)) {
        // Already reaped by ended(), so stop() must not wait for it or signal that number.
        pid = -1;
        break;
      }
      // Ours, not another server that took the port first: its queues write into root. (Until
      // it listens lpstat says the scheduler is not running: into the console log, not the test's.)
      answering = runTool({"lpstat", "-v"}, environment(), console).out.find(output(queues.front().name).string()) !=
                  std::string::npos;
      if (!answering) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
  }
  if (!answering) problem = "cupsd did not start:\n" + read(root / "log/cupsd.out") + errorLog();
}

CupsServer::~CupsServer() {
  stop();
  // The server is stopped first so that it can't write into the tree while it is removed. The
  // error code keeps remove_all from throwing out of the destructor.
  std::error_code ec;
  if (!root.empty()) fs::remove_all(root, ec);
}

void CupsServer::stop() {
  answering = false;
  if (pid <= 0) return;
  ::kill(pid, SIGTERM);
  // cupsd gets ten seconds to end after SIGTERM; then SIGKILL and a blocking wait make sure it is
  // reaped. A second call returns early because pid is -1.
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!ended(pid)) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      ::waitpid(pid, nullptr, 0);
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  pid = -1;
}

std::vector<std::string> CupsServer::environment() const {
  return {"CUPS_SERVER=127.0.0.1:" + std::to_string(port)};
}

fs::path CupsServer::output(const std::string& queue) const { return root / "out" / (queue + ".out"); }

int CupsServer::endedJobs(const std::string& queue) const {
  std::stringstream lines(runTool({"lpstat", "-W", "completed", "-o", queue}, environment()).out);
  int n = 0;
  // lpstat starts each job's line with its id, queue name and number: lines for a4-1 and a4-2
  // count as 2 for queue a4. Empty output counts as 0.
  for (std::string line; std::getline(lines, line);) n += line.rfind(queue + "-", 0) == 0;
  return n;
}

bool CupsServer::waitForEndedJobs(const std::string& queue, int count, int timeoutMs) const {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    // Both conditions are needed: enough jobs ended, and none still queued or printing. They are
    // tested before the deadline, so even a timeout of 0 gets one look.
    if (endedJobs(queue) >= count && runTool({"lpstat", "-o", queue}, environment()).out.empty()) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

bool CupsServer::addQueue(const std::string& name, const std::vector<std::string>& lpadminArguments,
                          std::string& why) {
  // -E must follow -p: there it enables the queue and makes it accept jobs, while before -p it
  // would ask for encryption.
  std::vector<std::string> command = {"lpadmin", "-p", name, "-E", "-v", "file://" + output(name).string()};
  command.insert(command.end(), lpadminArguments.begin(), lpadminArguments.end());
  fs::path errors = root / "log/lpadmin.err";
  ToolRun run = runTool(command, environment(), errors.string());
  why = read(errors);
  return run.status == 0;
}

fs::path CupsServer::ppdFile(const std::string& media) {
  fs::path file = root / ("printer-" + media + ".ppd");
  write(file, pdfPrinterPpd(media));
  return file;
}

std::string CupsServer::errorLog() const { return read(root / "log/error_log"); }

std::string CupsServer::report(const std::string& queue) const {
  std::string text = "cupsd (process " + std::to_string(pid) + ") ";
  // WNOWAIT leaves an ended cupsd unreaped, so stop() can still collect it. With WNOHANG waitid
  // also returns 0 while the process runs, so si_pid, zero beforehand, tells the two apart.
  siginfo_t info{};
  if (pid <= 0)
    text += "is not running";
  else if (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOHANG | WNOWAIT) == 0 && info.si_pid == pid)
    text += "has ended (" + std::string(info.si_code == CLD_EXITED ? "exit status " : "signal ") +
            std::to_string(info.si_status) + ")";
  else
    text += "still runs";
  text += "\n";
  fs::path errors = root / "log/report.err";
  for (const std::vector<std::string>& command :
       {std::vector<std::string>{"lpstat", "-l", "-p", queue}, {"lpstat", "-l", "-W", "all", "-o", queue}}) {
    std::error_code ec;
    // Removed before each command so that the second section can't show errors left by the first.
    fs::remove(errors, ec);
    ToolRun run = runTool(command, environment(), errors.string());
    for (const std::string& word : command) text += (word == command.front() ? "$ " : " ") + word;
    text += " (exit status " + std::to_string(run.status) + ")\n" + run.out + read(errors);
  }
  return text + "error log:\n" + errorLog();
}

std::vector<fs::path> CupsServer::documents() const {
  std::vector<fs::path> files;
  std::error_code ec;
  // The spool holds control files starting with c and documents starting with d, such as
  // d00001-001. The zero-padded job number makes the sort by name follow job order.
  for (const auto& e : fs::directory_iterator(root / "spool", ec))
    if (e.path().filename().string().rfind("d", 0) == 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  return files;
}
