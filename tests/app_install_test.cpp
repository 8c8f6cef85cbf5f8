// The install: `cmake --install BUILD --prefix DIR` puts the program and its manual page in
// place under DIR.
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

TEST(Install, PutsTheProgramAndTheManualPageUnderThePrefix) {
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
  fs::remove_all(prefix);
}

}  // namespace
