// The command line: the options a keeper of the letters types at a shell prompt. Started
// without arguments the program runs its screens as ever (the end-to-end tests show that).
#include <gtest/gtest.h>

#include <filesystem>

#include "support/fixture.h"
#include "support/run_binary.h"

namespace {

class CommandLineTest : public PackageTest {};

TEST_F(CommandLineTest, OptionsSayWhatTheyShouldWithTheirStatuses) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  makePackage();
  const std::string usageStart = "Usage: letters [--check | --help | --version]\n";
  struct Case {
    std::vector<std::string> arguments;
    int status;
    std::string out;  // the start of standard output
    std::string err;  // the start of standard error
  };
  const Case cases[] = {
      {{"--help"}, 0, usageStart, ""},
      {{"--version"}, 0, "letters " LETTERS_VERSION "\n", ""},
      {{"--bogus"}, 2, "", usageStart},
      {{"-h"}, 2, "", usageStart},
      {{"--check", "--help"}, 2, "", usageStart},
      {{""}, 2, "", usageStart},
  };
  for (const Case& c : cases) {
    std::string what = c.arguments[0] + (c.arguments.size() > 1 ? " " + c.arguments[1] : "");
    BinaryRun run = runLettersBinary(c.arguments);
    EXPECT_EQ(run.status, c.status) << what;
    // Nothing at all where nothing is expected, else what is expected first.
    EXPECT_EQ(c.out.empty() ? run.out : run.out.substr(0, c.out.size()), c.out) << what;
    EXPECT_EQ(c.err.empty() ? run.err : run.err.substr(0, c.err.size()), c.err) << what;
  }
}

TEST_F(CommandLineTest, CheckOutsideAPackageDirectoryIsStatus2) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  BinaryRun run = runLettersBinary({"--check"});
  EXPECT_EQ(run.status, 2);
  EXPECT_EQ(run.out, "");
  EXPECT_NE(run.err.find("not a package directory"), std::string::npos) << run.err;
  EXPECT_TRUE(std::filesystem::is_empty(dir));
}

}  // namespace
