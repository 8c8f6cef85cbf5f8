// The install: `cmake --install BUILD --prefix DIR` puts the program, its print spooler, its
// manual page and the package-making script in place under DIR, and the installed script
// makes a package that the installed program runs in.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace {

namespace fs = std::filesystem;

std::string contents(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

TEST(Install, PutsTheProgramTheSpoolerTheManualPageAndThePackageScriptUnderThePrefix) {
  const char* binary = std::getenv("LETTERS_BINARY");
  if (binary == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  // The source tree: LETTERS_SOURCE, else the one this file is in.
  const char* sourceSetting = std::getenv("LETTERS_SOURCE");
  fs::path source = sourceSetting ? fs::path(sourceSetting) : fs::path(__FILE__).parent_path().parent_path();
  fs::path build = fs::path(binary).parent_path();
  if (!fs::exists(build / "cmake_install.cmake") || std::system("cmake --version >/dev/null 2>&1") != 0)
    GTEST_SKIP() << "no cmake or no install script in " << build;
  std::string tmpl = (fs::temp_directory_path() / "letters-test-prefix-XXXXXX").string();
  ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
  fs::path prefix = tmpl;
  std::string command = "cmake --install '" + build.string() + "' --prefix '" + prefix.string() +
                        "' >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;

  EXPECT_EQ(::access((prefix / "bin/letters").c_str(), X_OK), 0);
  EXPECT_EQ(contents(prefix / "share/man/man1/letters.1"), contents(source / "docs/letters.1"));
  EXPECT_EQ(contents(prefix / "bin/letters"), contents(binary));
  EXPECT_EQ(::access((prefix / "bin/letters-print-spooler").c_str(), X_OK), 0);
  EXPECT_EQ(contents(prefix / "bin/letters-print-spooler"), contents(source / "scripts/letters-print-spooler.sh"));

  // Run from elsewhere, the installed script finds its stand-in main program and sample files
  // under the prefix, and names the installed program as the one the stand-in starts.
  fs::path package = prefix / "package";
  // It says what it made and names a command that starts the program there, which works as
  // printed (here with --check, which needs no terminal).
  fs::path said = prefix / "said";
  command = "cd / && env -u LETTERS_BINARY '" + (prefix / "bin/letters-make-package").string() + "' '" +
            package.string() + "' >'" + said.string() + "'";
  EXPECT_EQ(std::system(command.c_str()), 0) << command;
  std::string output = contents(said);
  EXPECT_NE(output.find(package.string() + " is a new package"), std::string::npos) << output;
  const std::string startWith = "start the program there with: ";
  size_t at = output.find(startWith);
  ASSERT_NE(at, std::string::npos) << output;
  std::string printed = output.substr(at + startWith.size());
  printed = printed.substr(0, printed.find('\n'));
  command = "cd / && " + printed + " --check >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the printed command fails: " << printed;
  EXPECT_EQ(contents(package / ".letters-binary"), (prefix / "bin/letters").string() + "\n");
  EXPECT_EQ(contents(package / "A/mainhub"), contents(source / "scripts/mainhub"));
  EXPECT_EQ(fs::file_size(package / "A/MGMT_TUT.HLP"), 6750u);
  EXPECT_GT(fs::file_size(package / "A/STANDARD.LET"), 0u);
  command = "cd '" + package.string() + "' && '" + (prefix / "bin/letters").string() + "' --check >/dev/null";
  EXPECT_EQ(std::system(command.c_str()), 0) << "the installed program finds the package inconsistent";
  fs::remove_all(prefix);
}

}  // namespace
