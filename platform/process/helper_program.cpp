// Starting the helper programs beside this one and ending them.
#include "platform/process/helper_program.h"

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <thread>

extern char** environ;

// readlink adds no terminating zero, so the string is built from the returned length. If the link
// cannot be read, the directory stays "." and the result is relative to the working directory.
std::string helperProgramPath(const std::string& name) {
  char self[4096];
  ssize_t n = ::readlink("/proc/self/exe", self, sizeof self - 1);
  std::string dir = ".";
  if (n > 0) {
    std::string exe(self, static_cast<size_t>(n));
    size_t slash = exe.rfind('/');
    if (slash != std::string::npos) dir = exe.substr(0, slash);
  }
  return dir + "/" + name;
}

// Takes over a low fd: the copy gets the first free number from 10 up and the original is closed,
// so only the returned value may be used afterwards. A negative fd comes back unchanged, which
// lets nullDescriptor pass on a failed open.
int raisedDescriptor(int fd) {
  if (fd < 0 || fd > 3) return fd;
  int moved = ::fcntl(fd, F_DUPFD_CLOEXEC, 10);
  ::close(fd);
  return moved;
}

void closeDescriptor(int& fd) {
  if (fd >= 0) ::close(fd);
  fd = -1;
}

int nullDescriptor() { return raisedDescriptor(::open("/dev/null", O_RDWR | O_CLOEXEC)); }

pid_t spawnHelperProgram(const std::string& path, const std::vector<std::string>& arguments, int in, int out,
                         int err, int control, int& error) {
  std::string program = path;
  std::vector<std::string> copy = arguments;
  std::vector<char*> argv;
  argv.push_back(program.data());
  for (std::string& a : copy) argv.push_back(a.data());
  argv.push_back(nullptr);

  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 leaves close-on-exec off on its target, so the child keeps these numbers. The actions run
  // in order, so a source numbered 0 to 3 could be overwritten before its turn.
  posix_spawn_file_actions_adddup2(&actions, in, 0);
  posix_spawn_file_actions_adddup2(&actions, out, 1);
  if (err >= 0) posix_spawn_file_actions_adddup2(&actions, err, 2);
  if (control >= 0) posix_spawn_file_actions_adddup2(&actions, control, 3);
  posix_spawnattr_t attr;
  posix_spawnattr_init(&attr);
  sigset_t none, all;
  // Blocked and ignored signals would otherwise carry over into the new program.
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attr, &none);
  posix_spawnattr_setsigdefault(&attr, &all);
  posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETSID | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  pid_t pid = -1;
  error = ::posix_spawn(&pid, path.c_str(), &actions, &attr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attr);
  return error == 0 ? pid : -1;
}

void endHelperProgram(pid_t& pid, std::chrono::milliseconds patience, bool stop) {
  // kill() takes 0 and -1 as a whole group of processes, not one child.
  if (pid <= 0) return;
  if (stop) ::kill(pid, SIGTERM);
  const auto deadline = std::chrono::steady_clock::now() + patience;
  int status = 0;
  for (;;) {
    pid_t rc = ::waitpid(pid, &status, WNOHANG);
    if (rc != 0 && !(rc < 0 && errno == EINTR)) break;  // reaped, or no child of ours
    // Tested after waitpid, so even with a patience of 0 a helper that has already ended is
    // reaped, not killed.
    if (std::chrono::steady_clock::now() >= deadline) {
      ::kill(pid, SIGKILL);
      while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
      }
      break;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  pid = -1;
}
