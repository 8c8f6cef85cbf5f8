// The command line: the options a keeper of the letters types at a shell prompt. Started
// without arguments the program runs its screens as ever (the end-to-end tests show that).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>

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

// The manual page's synopsis names every option of the usage text's, so that a new mode is
// not left out of either.
TEST_F(CommandLineTest, TheManualPageSynopsisNamesEveryOptionOfTheUsageText) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  const char* sourceSetting = std::getenv("LETTERS_SOURCE");
  std::filesystem::path source =
      sourceSetting ? std::filesystem::path(sourceSetting) : std::filesystem::path(__FILE__).parent_path().parent_path();
  std::ifstream in(source / "docs/letters.1");
  ASSERT_TRUE(in) << source;
  std::stringstream page;
  page << in.rdbuf();
  const std::string manual = page.str();
  const size_t from = manual.find(".SH SYNOPSIS"), to = manual.find(".SH DESCRIPTION");
  ASSERT_TRUE(from != std::string::npos && to != std::string::npos && from < to);
  const std::string synopsis = manual.substr(from, to - from);

  const std::string usage = runLettersBinary({"--help"}).out;
  const std::string usageSynopsis = usage.substr(0, usage.find("\n\n"));
  const std::regex option("--?[a-z]+");
  int options = 0;
  for (std::sregex_iterator it(usageSynopsis.begin(), usageSynopsis.end(), option), end; it != end; ++it, ++options) {
    std::string inRoff;
    for (char c : it->str()) inRoff += c == '-' ? std::string("\\-") : std::string(1, c);
    EXPECT_NE(synopsis.find(inRoff), std::string::npos) << it->str() << " is not in the manual page's synopsis";
  }
  EXPECT_GE(options, 9) << usageSynopsis;
}

}  // namespace
