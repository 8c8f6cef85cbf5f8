// Runs the benchmarks in a package directory of their own, with the terminal settings fixed
// so that byte counts compare between machines.
#include <filesystem>
#include <system_error>

#include <stdlib.h>

#include "bench_support.h"
#include "pipe_sink.h"
#include "platform/terminal/keyboard.h"

int main(int argc, char** argv) {
  setenv("TERM", "xterm-256color", 1);
  setenv("LC_ALL", "C.UTF-8", 1);
  // The presenter's output is a pipe, which has no size of its own.
  setenv("LINES", "25", 1);
  setenv("COLUMNS", "80", 1);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  const std::filesystem::path package = makePackageDirectory();
  device().terminal = false;
  benchmark::RunSpecifiedBenchmarks();
  finishCapture();
  benchmark::Shutdown();
  std::error_code ec;
  std::filesystem::current_path(package.parent_path(), ec);
  std::filesystem::remove_all(package, ec);
  return 0;
}
