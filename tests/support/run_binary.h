#pragma once
// Runs the real program (the binary named by LETTERS_BINARY, which CTest sets) with arguments
// in the working directory, and gives back its exit status and what it wrote. Its output goes
// to files outside the working directory, so a package directory stays as the program left it.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

struct BinaryRun {
  int status = -1;  // the exit status, -1 when the program did not exit normally
  std::string out;
  std::string err;
};

inline const char* lettersBinary() { return std::getenv("LETTERS_BINARY"); }

inline BinaryRun runLettersBinary(const std::vector<std::string>& arguments) {
  BinaryRun run;
  const char* binary = lettersBinary();
  if (binary == nullptr) return run;
  namespace fs = std::filesystem;
  fs::path outPath = fs::temp_directory_path() / ("letters-test-out-" + std::to_string(::getpid()));
  fs::path errPath = fs::temp_directory_path() / ("letters-test-err-" + std::to_string(::getpid()));
  std::vector<std::string> argv{binary};
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  std::vector<char*> args;
  for (std::string& a : argv) args.push_back(a.data());
  args.push_back(nullptr);
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child == 0) {
    if (!std::freopen(outPath.c_str(), "w", stdout) || !std::freopen(errPath.c_str(), "w", stderr))
      ::_exit(126);
    ::execv(binary, args.data());
    ::_exit(127);
  }
  int status = 0;
  if (child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status))
    run.status = WEXITSTATUS(status);
  auto slurp = [](const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  };
  run.out = slurp(outPath);
  run.err = slurp(errPath);
  fs::remove(outPath);
  fs::remove(errPath);
  return run;
}

// The lines of a program's output.
inline std::vector<std::string> outputLines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}
