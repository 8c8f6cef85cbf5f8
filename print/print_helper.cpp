#include "print/print_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>
#include <thread>

extern char** environ;

namespace {
constexpr auto endPatience = std::chrono::seconds(2);
constexpr auto stopPatience = std::chrono::milliseconds(300);

// A descriptor moved above the standard ones and descriptor 3, close-on-exec.
int raised(int fd) {
  if (fd < 0 || fd > 3) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

void closeFd(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

// Spawns the helper with the given descriptors as its 0, 1, 2 and (when >= 0) 3, in a session
// of its own, with the signals as a new program has them.
pid_t spawn(const std::vector<std::string>& arguments, int in, int out, int err, int control, std::string& why) {
  std::string path = printHelperPath();
  std::vector<char*> argv;
  argv.push_back(path.data());
  std::vector<std::string> copy = arguments;
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (control >= 0) posix_spawn_file_actions_adddup2(&actions, control, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  int rc = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  if (rc != 0) {
    why = "the print helper " + path + " cannot be started (" + std::strerror(rc) + ")";
    return -1;
  }
  return pid;
}

int devNull() { return raised(::open("/dev/null", O_RDWR | O_CLOEXEC)); }
}  // namespace

std::string printHelperPath() {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    std::string exe(self, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) dir = exe.substr(0, slash);
  }
  return dir + "/letters-print";
}

bool startPrintHelper(const std::vector<std::string>& arguments, PrintHelper& helper, std::string& why) {
  int data[2], control[2];
  if (::pipe2(data, O_CLOEXEC) != 0) {
    why = std::string("no pipe for the print helper: ") + std::strerror(errno);
    return false;
  }
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, control) != 0) {
    why = std::string("no socket for the print helper: ") + std::strerror(errno);
    ::close(data[0]);
    ::close(data[1]);
    return false;
  }
  int in = raised(data[0]), theirs = raised(control[1]), null = devNull();
  helper.input = raised(data[1]);
  helper.control = raised(control[0]);
  helper.pid = spawn(arguments, in, null, null, theirs, why);
  ::close(in);
  ::close(theirs);
  if (null >= 0) ::close(null);
  if (helper.pid < 0) {
    endPrintHelper(helper);
    return false;
  }
  ::fcntl(helper.input, F_SETFL, O_NONBLOCK);
  return true;
}

void endPrintHelper(PrintHelper& helper, bool stop) {
  closeFd(helper.input);
  closeFd(helper.control);
  if (helper.pid <= 0) return;
  if (stop) ::kill(helper.pid, SIGTERM);
  auto deadline = std::chrono::steady_clock::now() + (stop ? std::chrono::milliseconds(stopPatience) : endPatience);
  int status = 0;
  while (::waitpid(helper.pid, &status, WNOHANG) == 0) {
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(helper.pid, SIGKILL);
      while (::waitpid(helper.pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  helper.pid = -1;
}

bool runPrintHelper(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
                    std::string& why) {
  int in[2], out[2], err[2];
  if (::pipe2(in, O_CLOEXEC) != 0) return why = std::strerror(errno), false;
  if (::pipe2(out, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]);
    return why = std::strerror(errno), false;
  }
  if (::pipe2(err, O_CLOEXEC) != 0) {
    ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
    return why = std::strerror(errno), false;
  }
  int childIn = raised(in[0]), childOut = raised(out[1]), childErr = raised(err[1]);
  int toChild = raised(in[1]), fromChild = raised(out[0]), errors = raised(err[0]);
  pid_t pid = spawn(arguments, childIn, childOut, childErr, -1, why);
  ::close(childIn), ::close(childOut), ::close(childErr);
  if (pid < 0) {
    ::close(toChild), ::close(fromChild), ::close(errors);
    return false;
  }
  ::fcntl(toChild, F_SETFL, O_NONBLOCK);
  // A helper that ends before it read everything gives EPIPE here, not the end of this program.
  struct sigaction ignore{}, old{};
  ignore.sa_handler = SIG_IGN;
  ::sigaction(SIGPIPE, &ignore, &old);
  std::string said;
  size_t sent = 0;
  // Feeds the input and gathers both outputs at once, so that neither side waits on a full pipe.
  while (fromChild >= 0 || errors >= 0) {
    pollfd p[3] = {{fromChild, POLLIN, 0}, {errors, POLLIN, 0}, {toChild, POLLOUT, 0}};
    if (::poll(p, 3, -1) < 0 && errno != EINTR) break;
    if (toChild >= 0 && (p[2].revents & (POLLOUT | POLLERR | POLLHUP))) {
      ssize_t n = ::write(toChild, input.data() + sent, input.size() - sent);
      if (n > 0) sent += static_cast<size_t>(n);
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) closeFd(toChild);
    }
    if (toChild >= 0 && sent == input.size()) closeFd(toChild);
    for (int k = 0; k < 2; ++k) {
      int& fd = k == 0 ? fromChild : errors;
      if (fd < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[16384];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) (k == 0 ? output : said).append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) closeFd(fd);
    }
  }
  closeFd(toChild);
  ::sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  why = said.empty() ? "the print helper failed" : said;
  return false;
}
