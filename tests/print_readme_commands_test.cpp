// The README's printing section, run as it is written: each command of its code blocks, from a
// checkout (the build and scripts of this one, a demo package made by the demo script), against
// a print server of the test's own. The queue its lpadmin line makes takes a print from the
// program started as the next line starts it, and the spooler line starts the spooler.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/cups_server.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/run_binary.h"
#include "support/spooler.h"

namespace {

namespace fs = std::filesystem;

// The lines of the code blocks (indented by four blanks) of the README's section `title`.
std::vector<std::string> sectionCommands(const std::string& title) {
  std::ifstream in(sourceRoot() / "README.md");
  std::vector<std::string> commands;
  bool inside = false;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("## ")) inside = line == "## " + title;
    else if (inside && line.starts_with("    ") && line.find_first_not_of(' ') != std::string::npos)
      commands.push_back(line.substr(4));
  }
  return commands;
}

class ReadmePrintingTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    checkout = fs::temp_directory_path() / ("letters-checkout-" + std::to_string(::getpid()));
    fs::create_directories(checkout);
  }
  void TearDown() override {
    fs::remove_all(checkout);
    LibraryTest::TearDown();
  }
  // A checkout as the README's reader has it: build/ and scripts/ of this one, and the demo
  // package the demo script makes.
  void makeCheckout() {
    fs::create_directory_symlink(fs::path(lettersBinary()).parent_path(), checkout / "build");
    fs::create_directory_symlink(sourceRoot() / "scripts", checkout / "scripts");
    const std::string make = "cd '" + checkout.string() + "' && sh scripts/demo-package.sh demo >/dev/null";
    ASSERT_EQ(std::system(make.c_str()), 0);
  }
  fs::path checkout;
};

TEST_F(ReadmePrintingTest, EveryCommandOfThePrintingSectionWorksAsWritten) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"pdf", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  makeCheckout();
  const std::vector<std::string> commands = sectionCommands("Printing");
  ASSERT_EQ(commands.size(), 3u) << "the queue, the program, the spooler";
  ASSERT_TRUE(commands[0].starts_with("lpadmin ")) << commands[0];
  ASSERT_TRUE(commands[1].starts_with("cd demo && ")) << commands[1];
  ASSERT_TRUE(commands[2].starts_with("scripts/letters-print-spooler.sh demo")) << commands[2];

  // The queue, made on the test's server.
  ToolRun made = runTool({"sh", "-c", commands[0]}, cups.environment());
  ASSERT_EQ(made.status, 0) << commands[0] << "\n" << made.out;
  EXPECT_NE(runTool({"lpstat", "-p"}, cups.environment()).out.find("office"), std::string::npos);
  EXPECT_NE(runTool({"lpoptions", "-p", "office", "-l"}, cups.environment()).out.find("*A4"), std::string::npos)
      << "the queue prints on A4";

  // The program, started in the checkout as the line starts it, prints a letter to that queue.
  const fs::path wrapper = checkout / "run-line";
  {
    std::ofstream w(wrapper);
    w << "#!/bin/sh\ncd '" << checkout.string() << "' && exec sh -c '" << commands[1] << "'\n";
  }
  fs::permissions(wrapper, fs::perms::owner_all);
  const std::string real = lettersBinary();
  ::setenv("LETTERS_BINARY", wrapper.c_str(), 1);
  {
    E2eRun run(checkout / "demo", cups.environment());
    ::setenv("LETTERS_BINARY", real.c_str(), 1);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    run.keys({"F3"});
    ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
    run.keys({"Enter"});
    bool back = run.waitForText("Select a form or letter and press Enter.", 20000);
    for (int r = 1; !back && r <= 25; ++r) std::fprintf(stderr, "%2d|%s\n", r, run.row(r).c_str());
    ASSERT_TRUE(back) << cups.report("office");
    EXPECT_EQ(run.row(24).find("Printer:"), std::string::npos) << run.row(24);
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"Escape"});
    // The demo's stand-in main program: q ends it.
    ASSERT_TRUE(run.waitForText("stand-in main program"));
    run.keys({"q", "Enter"});
    EXPECT_TRUE(run.waitForExit(10000).has_value());
  }
  ::setenv("LETTERS_BINARY", real.c_str(), 1);
  EXPECT_NE(runTool({"lpstat", "-W", "all", "-o", "office"}, cups.environment()).out.find("office-"), std::string::npos)
      << "the print became a job of the queue";

  // The spooler, started in the checkout as written, makes LPT1 a FIFO and stops on SIGTERM.
  std::string line = commands[2];
  line.erase(line.find_last_not_of(" &") + 1);
  std::vector<std::string> env = environmentWith(cups.environment());
  pid_t spooler = startProcess({"/bin/sh", "-c", "cd '" + checkout.string() + "' && exec " + line}, env, "", "", true);
  ASSERT_GT(spooler, 0);
  bool fifo = false;
  for (int i = 0; i < 100 && !fifo; ++i) {
    fifo = isFifo(checkout / "demo" / "LPT1");
    if (!fifo) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  EXPECT_TRUE(fifo) << "the spooler made LPT1 a FIFO";
  ::kill(-spooler, SIGTERM);
  int status = 0;
  EXPECT_EQ(::waitpid(spooler, &status, 0), spooler);
  EXPECT_FALSE(isFifo(checkout / "demo" / "LPT1"));
}

}  // namespace
