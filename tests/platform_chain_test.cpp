// Chaining to another program of the package: which file it starts, and the code for a
// program that is not there or cannot run.
#include <sys/stat.h>

#include "platform/process/chain.h"
#include "platform/files/errors.h"
#include "support/fixture.h"

namespace {
using ChainTest = PackageTest;

std::string chainedPath(std::string_view name) {
  try {
    chain(name);
  } catch (const ChainedAway& c) {
    return c.program;
  } catch (const RaisedError& e) {
    return "raised " + std::to_string(e.code);
  }
  return "returned";
}
}  // namespace

TEST_F(ChainTest, AScriptedRunNamesTheProgramFileInsteadOfStartingIt) {
  makePackage();
  EXPECT_EQ(chainedPath("A:mainhub"), "A/mainhub");
  EXPECT_EQ(chainedPath("mainhub"), "./mainhub");
  EXPECT_EQ(chainedPath("a:MAINHUB"), "A/mainhub");
}

TEST_F(ChainTest, AMissingOrNonExecutableProgramIsFileNotFound) {
  makePackage();
  EXPECT_EQ(chainedPath("B:mainhub"), "raised 53");  // no such file on drive B
  EXPECT_EQ(chainedPath("Q:mainhub"), "raised 53");  // no drive Q at all
  ASSERT_EQ(::chmod("A/mainhub", 0644), 0);
  EXPECT_EQ(chainedPath("A:mainhub"), "raised 53");
  ASSERT_EQ(::mkdir("B/prog", 0755), 0);
  EXPECT_EQ(chainedPath("B:prog"), "raised 53");  // a directory is no program
}
