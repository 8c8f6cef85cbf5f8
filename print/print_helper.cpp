// Starting the print helper for a job or a run of its own, feeding it, and ending it.
#include "print/print_helper.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstring>

#include "platform/process/helper_program.h"

namespace {
constexpr auto endPatience = std::chrono::milliseconds(2000);
constexpr auto stopPatience = std::chrono::milliseconds(300);

// Spawns the helper with the given descriptors as its 0, 1, 2 and (when >= 0) 3.
pid_t spawn(const std::vector<std::string>& arguments, int in, int out, int err, int control, std::string& why) {
  const std::string path = printHelperPath();
  int error = 0;
  pid_t pid = spawnHelperProgram(path, arguments, in, out, err, control, error);
  if (pid < 0) why = "the print helper " + path + " cannot be started (" + std::strerror(error) + ")";
  return pid;
}
}  // namespace

std::string printHelperPath() { return helperProgramPath("letters-print"); }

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
  int in = raisedDescriptor(data[0]), theirs = raisedDescriptor(control[1]), null = nullDescriptor();
  helper.input = raisedDescriptor(data[1]);
  helper.control = raisedDescriptor(control[0]);
  // Standard output and standard error both go to the null descriptor, which leaves the control
  // socket for the helper's answers. This program's copies of the helper's ends are then closed
  // whether or not the spawn worked: with a read end still open here, writing to a helper that has
  // ended would not give EPIPE.
  helper.pid = spawn(arguments, in, null, null, theirs, why);
  ::close(in);
  ::close(theirs);
  if (null >= 0) ::close(null);
  if (helper.pid < 0) {
    endPrintHelper(helper);
    return false;
  }
  ::fcntl(helper.input, F_SETFL, O_NONBLOCK);
  // The input no longer blocks: a full pipe takes part of a write or gives EAGAIN, and the caller
  // has to send the rest later.
  return true;
}

void endPrintHelper(PrintHelper& helper, bool stop) {
  // Both ends are closed before the wait, since a helper reading to the end of its input would
  // otherwise still be waiting for more when its time runs out.
  closeDescriptor(helper.input);
  closeDescriptor(helper.control);
  endHelperProgram(helper.pid, stop ? stopPatience : endPatience, stop);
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
  int childIn = raisedDescriptor(in[0]), childOut = raisedDescriptor(out[1]), childErr = raisedDescriptor(err[1]);
  int toChild = raisedDescriptor(in[1]), fromChild = raisedDescriptor(out[0]), errors = raisedDescriptor(err[0]);
  // Closing the child's ends right after this matters for the reading below: fromChild and errors
  // reach end of file only once no writer is left, this program included.
  pid_t pid = spawn(arguments, childIn, childOut, childErr, -1, why);
  ::close(childIn), ::close(childOut), ::close(childErr);
  if (pid < 0) {
    ::close(toChild), ::close(fromChild), ::close(errors);
    return false;
  }
  ::fcntl(toChild, F_SETFL, O_NONBLOCK);
  // A helper that ends before it read everything gives EPIPE here, not the end of this program.
  struct sigaction ignore{}, old{};
  // Ignored after the spawn, so that the helper does not inherit it, and for the whole process
  // until the old action is put back after the loop.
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
      // When the pipe takes 65536 of 100000 bytes, the next write starts at offset 65536 with
      // 34464 left. Closing gives the helper its end of input. An error such as EPIPE ends only
      // the feeding; the reading goes on, so that the helper's reason is still gathered.
      if ((n < 0 && errno != EAGAIN && errno != EINTR) || sent == input.size()) closeDescriptor(toChild);
    }
    if (toChild >= 0 && sent == input.size()) closeDescriptor(toChild);
    for (int k = 0; k < 2; ++k) {
      int& fd = k == 0 ? fromChild : errors;
      if (fd < 0 || !(p[k].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      char buffer[16384];
      ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n > 0) (k == 0 ? output : said).append(buffer, static_cast<size_t>(n));
      else if (n == 0 || errno != EINTR) closeDescriptor(fd);
    }
  }
  // Still open when the helper closed both outputs before taking all its input; a helper waiting
  // for more would then keep waitpid from returning.
  closeDescriptor(toChild);
  ::sigaction(SIGPIPE, &old, nullptr);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // An end by a signal counts as failure too, and output then holds whatever had arrived.
  if (WIFEXITED(status) && WEXITSTATUS(status) == 0) return true;
  while (!said.empty() && said.back() == '\n') said.pop_back();
  why = said.empty() ? "the print helper failed" : said;
  return false;
}
