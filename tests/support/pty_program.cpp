/*
 * Runs the program on a pseudoterminal of its own and holds the master end, through which a test
 * types and reads. The constructor forks the child; pump then collects terminal and pipe output in
 * one string, shown. The waiting methods call pump in short slices until their condition or
 * deadline is met, which also keeps the program from blocking on a full terminal buffer. Once
 * waitForExit has reaped the child, the stored status answers later calls and tells the destructor
 * that nothing is left to kill.
 */
#include "support/pty_program.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace {
using Clock = std::chrono::steady_clock;

// Never negative, because poll takes a negative timeout as waiting forever.
int remainingMs(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left < 0 ? 0 : static_cast<int>(left);
}

// Follows the shell's convention for signals: a program ended by SIGTERM (15) gives 143.
int statusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}
}  // namespace

PtyProgram::PtyProgram(const fs::path& dir, const std::vector<std::string>& environment)
    : PtyProgram(dir, environment, Options{}) {}

PtyProgram::PtyProgram(const fs::path& dir, const std::vector<std::string>& environment, Options options) {
  std::string tmpl = (fs::temp_directory_path() / "letters-test-pty-XXXXXX").string();
  if (char* made = ::mkdtemp(tmpl.data())) workDir = made;
  const char* binary = std::getenv("LETTERS_BINARY");
  if (binary == nullptr || workDir.empty()) return;

  // Later settings win: the inherited environment, then the fixed terminal and locale, then the
  // caller's entries. An entry without "=" removes that name, so "LC_ALL" alone drops the value
  // set here.
  std::map<std::string, std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string s = *e;
    size_t eq = s.find('=');
    if (eq != std::string::npos) env[s.substr(0, eq)] = s.substr(eq + 1);
  }
  // Inherited values could contradict the size given to the new terminal.
  env.erase("LINES");
  env.erase("COLUMNS");
  env["TERM"] = "xterm-256color";
  env["LC_ALL"] = "C.UTF-8";
  for (const std::string& e : environment) {
    size_t eq = e.find('=');
    if (eq == std::string::npos) env.erase(e);
    else env[e.substr(0, eq)] = e.substr(eq + 1);
  }
  std::vector<std::string> envText;
  for (const auto& [name, value] : env) envText.push_back(name + "=" + value);
  std::vector<char*> envp;
  for (std::string& e : envText) envp.push_back(e.data());
  envp.push_back(nullptr);

  // Close-on-exec keeps the master out of the program; if it held a copy, closing ours would not
  // hang up the terminal.
  master = ::posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || ::grantpt(master) != 0 || ::unlockpt(master) != 0) return;
  std::string slaveName = ::ptsname(master);
  winsize size{static_cast<unsigned short>(options.rows), static_cast<unsigned short>(options.columns), 0, 0};
  int pipeEnds[2] = {-1, -1};
  if (options.output == Stream::Pipe && ::pipe2(pipeEnds, O_CLOEXEC) != 0) return;
  std::string errPath = (workDir / "stderr").string();
  std::string dirText = dir.string();

  child = ::fork();
  if (child == 0) {
    // Only a session leader without a terminal can acquire a controlling one, so the new session
    // must come before the open and TIOCSCTTY.
    if (options.controlling) ::setsid();
    int slave = ::open(slaveName.c_str(), O_RDWR | (options.controlling ? 0 : O_NOCTTY));
    // Status 126 means the setup before the exec failed, 127 the exec itself.
    if (slave < 0) ::_exit(126);
    if (options.controlling) ::ioctl(slave, TIOCSCTTY, 0);
    ::ioctl(slave, TIOCSWINSZ, &size);
    // The flag belongs to the open terminal, not to the descriptor, so the copies made by dup2
    // below share it.
    if (options.nonBlocking) ::fcntl(slave, F_SETFL, ::fcntl(slave, F_GETFL) | O_NONBLOCK);
    int null = ::open("/dev/null", O_RDWR);
    int err = ::open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    if (err < 0 || null < 0) ::_exit(126);
    ::dup2(options.input == Stream::Terminal ? slave : null, STDIN_FILENO);
    int out = options.output == Stream::Terminal ? slave : options.output == Stream::Pipe ? pipeEnds[1] : null;
    ::dup2(out, STDOUT_FILENO);
    ::dup2(err, STDERR_FILENO);
    if (slave > STDERR_FILENO) ::close(slave);
    if (::chdir(dirText.c_str()) != 0) ::_exit(126);
    char* argv[] = {const_cast<char*>(binary), nullptr};
    ::execve(binary, argv, envp.data());
    ::_exit(127);
  }
  // While the parent held a write end, reading the pipe would never reach its end.
  if (pipeEnds[1] >= 0) ::close(pipeEnds[1]);
  outputPipe = pipeEnds[0];
}

PtyProgram::~PtyProgram() {
  // A reaped child's process id may already belong to another process, so only one without a
  // recorded status is killed.
  if (child > 0 && !status) {
    ::kill(child, SIGKILL);
    int raw = 0;
    while (::waitpid(child, &raw, 0) < 0 && errno == EINTR) {
    }
  }
  if (master >= 0) ::close(master);
  if (outputPipe >= 0) ::close(outputPipe);
  std::error_code ec;
  if (!workDir.empty()) fs::remove_all(workDir, ec);
}

// When the size really changes, the kernel sends SIGWINCH to the terminal's foreground process
// group.
void PtyProgram::resize(int rows, int columns) {
  winsize size{static_cast<unsigned short>(rows), static_cast<unsigned short>(columns), 0, 0};
  if (master >= 0) ::ioctl(master, TIOCSWINSZ, &size);
}

void PtyProgram::pump(int timeoutMs) {
  pollfd fds[2];
  nfds_t n = 0;
  if (master >= 0) fds[n++] = {master, POLLIN, 0};
  if (outputPipe >= 0) fds[n++] = {outputPipe, POLLIN, 0};
  // Sleeping stands in for poll here, so that loops waiting on pump do not spin.
  if (n == 0) {
    ::usleep(static_cast<useconds_t>(timeoutMs) * 1000);
    return;
  }
  if (::poll(fds, n, timeoutMs) <= 0) return;
  for (nfds_t i = 0; i < n; ++i) {
    // A hang-up alone also counts: the read below then reports the end or the error.
    if (fds[i].revents == 0) continue;
    char buffer[4096];
    ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
    if (got > 0) {
      shown.append(buffer, static_cast<size_t>(got));
    } else if (got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN)) {
      // The other end is closed (or the terminal has no process any more): nothing more comes.
      if (fds[i].fd == outputPipe) {
        ::close(outputPipe);
        // Forgotten, so later polls skip it. The master stays open in the same case, and the short
        // sleep there slows the repeated hang-up reports.
        outputPipe = -1;
      } else {
        ::usleep(10000);
      }
    }
  }
}

// Searches everything collected so far, so text from an earlier screen matches at once. The bytes
// are raw: wanted text interrupted by escape sequences is not found.
bool PtyProgram::waitForOutput(std::string_view text, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (shown.find(text) == std::string::npos) {
    if (Clock::now() >= deadline) return false;
    pump(std::min(remainingMs(deadline), 20));
  }
  return true;
}

// Each new output restarts the quiet period: with 60 ms, bytes arriving at 50 ms move the end to
// 110 ms. timeoutMs limits a program that keeps writing.
void PtyProgram::readUntilQuiet(int quietMs, int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  auto quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
  while (Clock::now() < quietUntil && Clock::now() < deadline) {
    size_t before = shown.size();
    pump(std::min(remainingMs(quietUntil), 20));
    if (shown.size() != before) quietUntil = Clock::now() + std::chrono::milliseconds(quietMs);
  }
}

void PtyProgram::openNewLetter(std::string_view title) {
  for (std::string_view k : {std::string_view("3"), std::string_view("\r"), title, std::string_view("\r")}) {
    type(k);
    readUntilQuiet(60);
  }
}

void PtyProgram::type(std::string_view bytes) {
  if (master < 0) return;
  while (!bytes.empty()) {
    ssize_t n = ::write(master, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    // A write may take only part of the bytes; the rest goes in the next round.
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

void PtyProgram::closeTerminal() {
  if (master >= 0) ::close(master);
  // The other methods test for this value and then leave the terminal alone.
  master = -1;
}

std::optional<int> PtyProgram::waitForExit(int timeoutMs) {
  if (status) return status;
  if (child <= 0) return std::nullopt;
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    int raw = 0;
    // The child is checked before the deadline, so even a timeout of 0 notices a program that has
    // ended. Output still unread at that moment is left for a later pump.
    if (::waitpid(child, &raw, WNOHANG) == child) {
      status = statusOf(raw);
      return status;
    }
    if (Clock::now() >= deadline) return std::nullopt;
    pump(std::min(remainingMs(deadline), 10));
  }
}

std::string PtyProgram::errors() {
  std::ifstream in(workDir / "stderr", std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}
