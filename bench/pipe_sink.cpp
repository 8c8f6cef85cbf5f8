#include "pipe_sink.h"

#include <cerrno>
#include <cstdio>
#include <mutex>
#include <stdexcept>
#include <thread>

#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include "platform/terminal/terminal.h"

namespace {
// The pipe, its reader and the descriptors it stands in for.
struct PipeSink {
  int readFd = -1;
  int writeFd = -1;
  int devNull = -1;
  int savedOut = -1;
  int savedIn = -1;
  std::mutex lock;  // held by whoever reads the pipe, so no byte is read but not yet counted
  uint64_t bytes = 0;
  std::thread reader;
};

PipeSink sink;

// Reads what is in the pipe now; the caller holds the lock. False at end of file.
bool drainAvailable() {
  char buffer[65536];
  while (true) {
    const ssize_t n = read(sink.readFd, buffer, sizeof buffer);
    if (n > 0) {
      sink.bytes += static_cast<uint64_t>(n);
      continue;
    }
    return n != 0;
  }
}

void readUntilClosed() {
  pollfd p{sink.readFd, POLLIN, 0};
  while (true) {
    if (poll(&p, 1, -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    std::lock_guard<std::mutex> hold(sink.lock);
    if (!drainAvailable()) return;
  }
}

void openSink() {
  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) throw std::runtime_error("no pipe");
  sink.readFd = fds[0];
  sink.writeFd = fds[1];
  fcntl(sink.readFd, F_SETFL, O_NONBLOCK);
  fcntl(sink.writeFd, F_SETPIPE_SZ, 1 << 20);  // a full repaint never waits for the reader
  sink.devNull = open("/dev/null", O_RDONLY | O_CLOEXEC);
  sink.reader = std::thread(readUntilClosed);
}
}  // namespace

void beginCapture() {
  if (sink.readFd < 0) openSink();
  std::fflush(stdout);
  sink.savedOut = dup(STDOUT_FILENO);
  sink.savedIn = dup(STDIN_FILENO);
  dup2(sink.writeFd, STDOUT_FILENO);
  dup2(sink.devNull, STDIN_FILENO);
}

void endCapture() {
  std::fflush(stdout);
  dup2(sink.savedOut, STDOUT_FILENO);
  dup2(sink.savedIn, STDIN_FILENO);
  close(sink.savedOut);
  close(sink.savedIn);
}

uint64_t takeCapturedBytes() {
  std::fflush(stdout);
  std::lock_guard<std::mutex> hold(sink.lock);
  if (sink.readFd >= 0) drainAvailable();
  const uint64_t taken = sink.bytes;
  sink.bytes = 0;
  return taken;
}

void finishCapture() {
  if (sink.readFd < 0) return;
  beginCapture();
  restoreTerminal();
  endCapture();
  close(sink.writeFd);
  sink.reader.join();
  close(sink.readFd);
  close(sink.devNull);
}
