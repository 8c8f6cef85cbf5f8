// The demo package's help file: pages of 15 rows of 50 characters, written only when missing.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/fixture.h"

namespace {

class DemoHelpFileTest : public PackageTest {
 protected:
  int runScript() {
    // LETTERS_SOURCE names the source tree when it is set; otherwise the root is two levels above
    // this file, since the file lies in tests/.
    const char* source = std::getenv("LETTERS_SOURCE");
    std::filesystem::path root = source ? std::filesystem::path(source)
                                        : std::filesystem::path(__FILE__).parent_path().parent_path();
    std::string cmd = "sh '" + (root / "scripts/demo.d/help.sh").string() + "' '" + dir.string() + "'";
    return std::system(cmd.c_str());
  }
};

TEST_F(DemoHelpFileTest, WritesWholePagesOfPlainText) {
  ASSERT_EQ(runScript(), 0);
  std::string file = readFile("A/MGMT_TUT.HLP");
  ASSERT_GE(file.size(), 1500u) << "at least the title page and the main menu's page";
  // The rows have no line ends between them, so one byte too many or too few would shift every row
  // after it in the window.
  EXPECT_EQ(file.size() % 750, 0u);
  // The help window holds only the first 18432 bytes of a file; text past that would never be
  // shown.
  EXPECT_LE(file.size(), 18432u);
  for (unsigned char ch : file) ASSERT_TRUE(ch >= 32 && ch < 127) << "byte " << int(ch);
  // Page 2 starts at offset (2 - 1) * 750 and is the one F2 opens over the main menu.
  std::string menuPage = file.substr(750, 750);
  for (const char* item : {" 1 ", " 2 ", " 3 ", "F3 print", "F8 save"})
    EXPECT_NE(menuPage.find(item), std::string::npos) << item;
}

TEST_F(DemoHelpFileTest, LeavesAnExistingFileAlone) {
  writeFile("A/MGMT_TUT.HLP", "our own help");
  ASSERT_EQ(runScript(), 0);
  EXPECT_EQ(readFile("A/MGMT_TUT.HLP"), "our own help");
}

}  // namespace
