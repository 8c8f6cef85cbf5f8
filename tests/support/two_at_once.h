#pragma once
// Two processes working on one package at the same moment: the test forks two children, lets
// them go together, and reaps both before it judges either.
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <functional>

// Runs work(0) and work(1) in two child processes that start together (when a pipe closes);
// each exits with what its work returns. The wait status of each, both reaped; -1 for a child
// that could not be made.
inline std::array<int, 2> runTwoAtOnce(const std::function<int(int child)>& work) {
  std::array<int, 2> statuses{-1, -1};
  int go[2];
  if (::pipe(go) != 0) return statuses;
  std::fflush(nullptr);  // nothing buffered is written twice
  pid_t children[2] = {-1, -1};
  for (int c = 0; c < 2; ++c) {
    children[c] = ::fork();
    if (children[c] == 0) {
      ::close(go[1]);
      char byte;
      if (::read(go[0], &byte, 1) != 0) ::_exit(5);
      ::_exit(work(c));
    }
  }
  ::close(go[0]);
  ::close(go[1]);
  for (int c = 0; c < 2; ++c)
    if (children[c] > 0 && ::waitpid(children[c], &statuses[c], 0) != children[c]) statuses[c] = -1;
  return statuses;
}

// The child exited with status 0.
inline bool exitedCleanly(int status) { return status != -1 && WIFEXITED(status) && WEXITSTATUS(status) == 0; }
