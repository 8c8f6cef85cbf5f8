// Starting the spelling helper, asking it about words, and ending it.
#include "spell/spell_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

#include "platform/process/chain.h"
#include "platform/terminal/keyboard.h"

extern char** environ;

namespace {
constexpr auto endPatience = std::chrono::seconds(2);
double patience = 10.0;

struct Helper {
  pid_t pid = -1;
  int input = -1;   // its standard input: the questions
  int output = -1;  // its standard output: the answers
  std::string dictionary;
  std::string pending;  // answer bytes read past the last line
};
Helper helper;

// Ends the helper when the program ends or is replaced by another.
struct EndAtExit {
  ~EndAtExit() { endSpellHelper(); }
} endAtExit;

int raised(int fd) {
  if (fd < 0 || fd > 2) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// One line of the helper's answer, waiting at most the patience; nullopt when it ended,
// broke the line or took too long.
std::optional<std::string> answerLine() {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(patience);
  for (;;) {
    size_t end = helper.pending.find('\n');
    if (end != std::string::npos) {
      std::string line = helper.pending.substr(0, end);
      helper.pending.erase(0, end + 1);
      return line;
    }
    auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return std::nullopt;
    beforeWait(Wait::Helper);
    pollfd p{helper.output, POLLIN, 0};
    int rc = ::poll(&p, 1, static_cast<int>(left.count()));
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return std::nullopt;
    char buffer[8192];
    ssize_t n = ::read(helper.output, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return std::nullopt;
    helper.pending.append(buffer, static_cast<size_t>(n));
    if (helper.pending.size() > 1024 * 1024) return std::nullopt;  // no answer is this long
  }
}

bool sendLine(const std::string& line) {
  // A helper that ended gives EPIPE here, not the end of this program.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  size_t sent = 0;
  bool ok = true;
  while (sent < line.size()) {
    ssize_t n = ::write(helper.input, line.data() + sent, line.size() - sent);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ok = false;
      break;
    }
    sent += static_cast<size_t>(n);
  }
  ::sigaction(SIGPIPE, &old, nullptr);
  return ok;
}

bool start(const std::string& aff, const std::string& dic, std::string& why) {
  int in[2], out[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return why = std::string("no pipe: ") + std::strerror(errno), false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return why = std::string("no pipe: ") + std::strerror(errno), false;
  }
  int childIn = raised(in[0]), childOut = raised(out[1]);
  helper.input = raised(in[1]);
  helper.output = raised(out[0]);
  int null = raised(::open("/dev/null", O_RDWR | O_CLOEXEC));

  std::string path = spellHelperPath();
  std::string a = aff, d = dic;
  char* argv[] = {path.data(), a.data(), d.data(), nullptr};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, childIn, 0);
  posix_spawn_file_actions_adddup2(&actions, childOut, 1);
  if (null >= 0) posix_spawn_file_actions_adddup2(&actions, null, 2);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  int rc = ::posix_spawn(&helper.pid, path.c_str(), &actions, &attr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  ::close(childIn);
  ::close(childOut);
  if (null >= 0) ::close(null);
  if (rc != 0) {
    helper.pid = -1;
    endSpellHelper();
    why = rc == ENOENT ? "letters-spell is missing beside letters"
                       : "letters-spell cannot be started (" + std::string(std::strerror(rc)) + ")";
    return false;
  }
  std::optional<std::string> ready = answerLine();
  if (!ready || ready->rfind("ready", 0) != 0) {
    if (!ready && helper.pid > 0) ::kill(helper.pid, SIGKILL);
    endSpellHelper();
    why = ready && ready->rfind("failed ", 0) == 0 ? "the spelling helper says " + ready->substr(7)
                                                   : "letters-spell did not start";
    return false;
  }
  return true;
}
}  // namespace

std::string spellHelperPath() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    std::string exe(self, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) dir = exe.substr(0, slash);
  }
  return dir + "/letters-spell";
}

double& spellPatienceSeconds() { return patience; }

bool ensureSpellHelper(const std::string& dictionary, const std::string& aff, const std::string& dic,
                       std::string& why) {
  if (helper.pid > 0 && helper.dictionary == dictionary) {
    // One that ended meanwhile is reaped and started afresh.
    int status = 0;
    if (::waitpid(helper.pid, &status, WNOHANG) == 0) return true;
    helper.pid = -1;
  }
  endSpellHelper();
  if (!start(aff, dic, why)) return false;
  helper.dictionary = dictionary;
  setBeforeReplaced(endSpellHelper);
  return true;
}

std::optional<SpellAnswer> askSpellHelper(const std::string& word) {
  if (helper.pid <= 0) return std::nullopt;
  std::optional<std::string> line;
  if (sendLine("w " + word + "\n")) line = answerLine();
  if (!line || line->empty() || (*line)[0] == '?') {
    // One that stopped answering is not waited for again.
    if (helper.pid > 0) ::kill(helper.pid, SIGKILL);
    endSpellHelper();
    return std::nullopt;
  }
  SpellAnswer a;
  a.known = (*line)[0] == '+';
  size_t at = line->find('\t');
  while (!a.known && at != std::string::npos) {
    size_t next = line->find('\t', at + 1);
    a.suggestions.push_back(line->substr(at + 1, next == std::string::npos ? std::string::npos : next - at - 1));
    at = next;
  }
  return a;
}

pid_t spellHelperPid() { return helper.pid; }

void endSpellHelper() {
  closeFd(helper.input);
  closeFd(helper.output);
  helper.pending.clear();
  helper.dictionary.clear();
  if (helper.pid <= 0) return;
  auto deadline = std::chrono::steady_clock::now() + endPatience;
  int status = 0;
  for (;;) {
    pid_t rc = ::waitpid(helper.pid, &status, WNOHANG);
    if (rc != 0 && !(rc < 0 && errno == EINTR)) break;  // reaped, or no child of ours
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(helper.pid, SIGKILL);
      while (::waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  helper.pid = -1;
}
