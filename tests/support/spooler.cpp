/*
 * Starts external processes for the tests and collects their results. runTool spawns a command,
 * reads its output to the end and then reaps it. SpoolerRun starts the print spooler script
 * through startProcess in its own process group, and waits until a FIFO and a reading child show
 * that it is listening; sendPrintJob can then deliver bytes through that FIFO. Both ways of
 * running share environmentWith, pointers and reap, where -2 means not yet ended and -1 means no
 * normal exit. A SpoolerRun's pid goes back to -1 once the script is reaped, which turns later
 * signals into no-ops.
 */
#include "support/spooler.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <thread>

extern char** environ;

namespace fs = std::filesystem;

namespace {
std::vector<char*> pointers(std::vector<std::string>& strings);
}  // namespace

// Names are compared with their '=' included, so "PATH=/x" replaces PATH but not PATHEXT. Entries
// of extra must contain an '='.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry(*e);
    bool replaced = false;
    for (const std::string& x : extra)
      replaced = replaced || entry.substr(0, x.find('=') + 1) == std::string_view(x).substr(0, x.find('=') + 1);
    if (!replaced) env.emplace_back(entry);
  }
  env.insert(env.end(), extra.begin(), extra.end());
  return env;
}

namespace {
// The result points into the strings, which must outlive it and stay unchanged; the closing null
// is what exec expects.
std::vector<char*> pointers(std::vector<std::string>& strings) {
  std::vector<char*> p;
  for (std::string& s : strings) p.push_back(s.data());
  p.push_back(nullptr);
  return p;
}

// True when a process named name (its command, as in /proc/PID/stat) has parent as its parent.
bool hasChild(pid_t parent, const std::string& name) {
  // If /proc cannot be opened the loop has nothing to visit and the answer is false.
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::string stat;
    std::ifstream in(e.path() / "stat");
    // Entries that are not processes, and processes that have just ended, have no readable stat
    // and are passed over.
    if (!in || !std::getline(in, stat)) continue;
    // The command may itself contain parentheses, so take the first '(' and the last ')'. In "12
    // (cat) S 7" the parent's id, 7, starts four characters after the ')'.
    size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos) continue;
    if (stat.substr(open + 1, close - open - 1) != name) continue;
    // After the command: the state, then the parent's process id.
    if (std::atoi(stat.c_str() + close + 4) == parent) return true;
  }
  return false;
}

// With WNOHANG, waitpid gives 0 while the child runs, which becomes -2. A normal exit gives its
// code, and death by a signal gives -1.
int reap(pid_t child, int options) {
  int status = 0;
  pid_t r;
  while ((r = ::waitpid(child, &status, options)) < 0 && errno == EINTR) {
  }
  if (r != child) return -2;  // still running (or not ours)
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}
}  // namespace

fs::path sourceRoot() {
  const char* source = std::getenv("LETTERS_SOURCE");
  // Without the variable, three steps up from tests/support/spooler.cpp lead to the root.
  return source ? fs::path(source) : fs::path(__FILE__).parent_path().parent_path().parent_path();
}

bool isFifo(const fs::path& path) {
  struct stat st{};
  // lstat does not follow links, so a symbolic link to a FIFO gives false.
  return ::lstat(path.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment,
                const std::string& errFile) {
  ToolRun run;
  std::vector<std::string> args = argv;
  std::vector<std::string> env = environmentWith(extraEnvironment);
  int out[2];
  if (::pipe2(out, O_CLOEXEC) != 0) return run;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  // Without errFile the tool writes to the test's own standard error.
  if (!errFile.empty())
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, errFile.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  pid_t child = 0;
  // Failure comes back as the return value. The temporary pointer lists live until the call has
  // returned.
  int spawned = posix_spawnp(&child, args[0].c_str(), &actions, nullptr, pointers(args).data(), pointers(env).data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(out[1]);
  if (spawned != 0) {
    ::close(out[0]);
    return run;
  }
  char buffer[4096];
  // Read to the end before reaping: a tool with more output than the pipe holds would otherwise
  // block and never exit. The end comes only because the parent's write end is closed by now.
  for (ssize_t n; (n = ::read(out[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0) {
      if (errno == EINTR) continue;
      break;
    }
    run.out.append(buffer, static_cast<size_t>(n));
  }
  ::close(out[0]);
  run.status = reap(child, 0);
  return run;
}

bool sendPrintJob(const fs::path& packageDir, const std::string& bytes) {
  int fd = -1;
  for (int i = 0; i < 300 && fd < 0; ++i) {
    // A non-blocking open for writing fails while the FIFO has no reader, so it can be retried,
    // 300 times 10 ms; a blocking one could wait forever.
    fd = ::open((packageDir / "LPT1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  if (fd < 0) return false;
  // A reader that goes away gives EPIPE here rather than ending the test.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &old);
  // One non-blocking write: a job larger than the FIFO has room for goes only in part and counts
  // as not sent.
  bool sent = ::write(fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  sigaction(SIGPIPE, &old, nullptr);
  ::close(fd);
  return sent;
}

pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outFile, const std::string& errFile, bool ownGroup) {
  // Everything the child needs is made before the fork: after it, only system calls.
  std::vector<std::string> args = argv, environment = env;
  std::vector<char*> argp = pointers(args), envp = pointers(environment);
  std::string out = outFile.empty() ? "/dev/null" : outFile, err = errFile.empty() ? "/dev/null" : errFile;
  pid_t parent = ::getpid();
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child != 0) return child;
  // Makes the group's id equal to the child's pid, which signalGroup relies on.
  if (ownGroup) ::setpgid(0, 0);
  ::prctl(PR_SET_PDEATHSIG, SIGTERM);
  // The death signal covers only a parent that ends after the prctl call. If it ended before that,
  // the parent id has already changed, and the child stops here.
  if (::getppid() != parent) ::_exit(127);
  int in = ::open("/dev/null", O_RDONLY);
  int o = ::open(out.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  int e = ::open(err.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0644);
  if (in < 0 || o < 0 || e < 0) ::_exit(127);
  ::dup2(in, STDIN_FILENO);
  ::dup2(o, STDOUT_FILENO);
  ::dup2(e, STDERR_FILENO);
  // Ignored signals and the signal mask both pass through exec, so the test's settings are undone
  // here.
  for (int sig : {SIGHUP, SIGINT, SIGTERM, SIGPIPE}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  ::execve(argp[0], argp.data(), envp.data());
  ::_exit(127);
}

SpoolerRun::SpoolerRun(const fs::path& packageDir, const std::vector<std::string>& arguments,
                       const std::vector<std::string>& extraEnvironment, const fs::path& errLog) {
  std::vector<std::string> args = {"/bin/sh", (sourceRoot() / "scripts/letters-print-spooler.sh").string()};
  args.insert(args.end(), arguments.begin(), arguments.end());
  pid = startProcess(args, environmentWith(extraEnvironment), "", errLog.string(), true);
  // Reading: the script has made the FIFO and started its reader (cat) on it. (Opening the
  // FIFO to find out would make an empty job, and the reader that ends it could take the
  // test's next job with it.)
  for (int i = 0; pid > 0 && i < 250 && !ready; ++i) {
    // Both signs are needed, since a FIFO left by an earlier run proves no reader. After 250 tries
    // of 20 ms, about 5 seconds, ready stays false.
    ready = isFifo(packageDir / "LPT1") && hasChild(pid, "cat");
    if (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

SpoolerRun::~SpoolerRun() {
  if (pid <= 0) return;
  // A stopped process acts on SIGTERM only once continued, so SIGCONT goes too.
  signalGroup(SIGCONT);
  signalGroup(SIGTERM);
  // -2 means the script was not reaped, so pid is still valid for the kill and the final wait.
  if (waitForExit(5000) == -2) {
    signalGroup(SIGKILL);
    reap(pid, 0);
  }
}

void SpoolerRun::signal(int sig) {
  // The check matters: kill with -1 would signal every process the test is allowed to reach.
  if (pid > 0) ::kill(pid, sig);
}

void SpoolerRun::signalGroup(int sig) {
  if (pid > 0) ::kill(-pid, sig);
}

// The status is given once: after the script has been reaped, further calls return -1 whatever it
// was.
int SpoolerRun::waitForExit(int timeoutMs) {
  if (pid <= 0) return -1;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int status = reap(pid, WNOHANG);
    if (status != -2) {
      pid = -1;
      return status;
    }
    if (std::chrono::steady_clock::now() >= deadline) return -2;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}
