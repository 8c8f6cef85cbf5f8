#pragma once
// The command line run inside the test process on the package in the working directory, with
// what it writes to standard output and standard error caught.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"

struct CommandOutcome {
  int status;
  std::string out, err;
};

// What was written to a temporary file, which is closed.
inline std::string contentOf(std::FILE* f) {
  std::fflush(f);
  std::rewind(f);
  std::string s;
  char buffer[4096];
  for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) s.append(buffer, n);
  std::fclose(f);
  return s;
}

inline CommandOutcome runCaptured(const std::vector<std::string>& arguments) {
  std::FILE* out = std::tmpfile();
  std::FILE* err = std::tmpfile();
  int status = runCommandLine(arguments, out, err);
  return {status, contentOf(out), contentOf(err)};
}
