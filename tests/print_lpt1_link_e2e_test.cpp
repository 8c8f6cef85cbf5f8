// LPT1 planted as a link to a file outside the package: F3 in the real program, traced by
// strace, opens nothing outside the package for writing and never opens the link's target at
// all; the printer box says why.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace {

namespace fs = std::filesystem;

// Runs the real program behind a shell wrapper that puts strace in front of it, steers it by keys
// to a print of the only letter, then reads the trace line by line. The wrapper, the trace and the
// link's target sit in a directory named by the process id, apart from the package, so a path
// there can be told from a package path. The run has to end before the trace is read.
class Lpt1LinkEndToEnd : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"FIRST", {textLine("Dear Sir,")}}});
    outside = fs::temp_directory_path() / ("letters-outside-" + std::to_string(::getpid()));
    fs::create_directories(outside);
  }
  void TearDown() override {
    fs::remove_all(outside);
    LibraryTest::TearDown();
  }
  fs::path outside;  // beside the package: a wrapper, the trace, another user's file
};

TEST_F(Lpt1LinkEndToEnd, F3OpensNothingOutsideThePackageThroughALink) {
  SKIP_WITHOUT_E2E();
  if (::access("/usr/bin/strace", X_OK) != 0) GTEST_SKIP() << "strace is missing";
  const fs::path profile = outside / "profile";
  { std::ofstream(profile) << "another user's file\n"; }
  ASSERT_EQ(::symlink(profile.c_str(), "LPT1"), 0);
  const fs::path trace = outside / "trace";
  const fs::path wrapper = outside / "letters";
  {
    std::ofstream w(wrapper);
    // Both execs replace the shell, so no extra process stays between the test and the program; -f
    // follows child processes too, and only calls that open or create files are logged.
    w << "#!/bin/sh\nexec strace -f -qq -e trace=open,openat,openat2,creat -o '" << trace.string() << "' '"
      << lettersBinary() << "' \"$@\"\n";
  }
  fs::permissions(wrapper, fs::perms::owner_all);
  const std::string real = lettersBinary();
  ::setenv("LETTERS_BINARY", wrapper.c_str(), 1);
  {
    // The variable names the wrapper only while the run is being started, and the real path comes
    // back straight after.
    E2eRun run(dir);
    ::setenv("LETTERS_BINARY", real.c_str(), 1);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU", 15000));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    run.keys({"F3"});
    ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText("Your printer is off or not ready to print."));
    // Position 0 means the row begins with this text; 20 characters of the target are enough to
    // recognise it without relying on how a long path fits the row.
    EXPECT_EQ(run.row(24).find(" Printer: LPT1 is a link to " + profile.string().substr(0, 20)), 0u) << run.row(24);
    run.keys({"Escape"});
    EXPECT_TRUE(run.waitForExit(10000).has_value());
  }
  ::setenv("LETTERS_BINARY", real.c_str(), 1);
  EXPECT_EQ(readFile(profile.string()), "another user's file\n");

  std::ifstream in(trace);
  ASSERT_TRUE(in) << "no trace";
  int lpt1Opens = 0;
  for (std::string line; std::getline(in, line);) {
    EXPECT_EQ(line.find(profile.string()), std::string::npos) << "the target itself was opened: " << line;
    // The closing quote is part of both patterns, so a longer name such as LPT1.saved does not
    // count.
    if (line.find("\"LPT1\"") != std::string::npos || line.find("/LPT1\"") != std::string::npos) {
      ++lpt1Opens;
      // O_NOFOLLOW makes the open fail on a link, and O_PATH yields a descriptor that cannot read
      // or write the file.
      bool safe = line.find("O_NOFOLLOW") != std::string::npos || line.find("O_PATH") != std::string::npos;
      EXPECT_TRUE(safe) << line;
    }
    // Nothing beyond the package (and the terminal) is opened for writing.
    size_t quote = line.find('"');
    if (quote == std::string::npos) continue;
    std::string path = line.substr(quote + 1, line.find('"', quote + 1) - quote - 1);
    bool writes = line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos;
    // A relative path counts as inside the package; the added slash keeps a sibling directory
    // whose name merely starts the same from matching.
    bool inPackage = !path.starts_with("/") || path.starts_with(dir.string() + "/");
    if (writes && !inPackage) {
      EXPECT_TRUE(path.starts_with("/dev/") || path.starts_with("/proc/self/") || path.starts_with("/tmp/"))
          << line;
    }
  }
  // Without this, a run that never touched LPT1 would pass the loop with nothing checked.
  EXPECT_GE(lpt1Opens, 1) << "the print opened LPT1";
}

}  // namespace
