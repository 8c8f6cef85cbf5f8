// The demo package's help file: pages of 15 rows of 50 characters, written only when missing.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "help/help_viewer.h"
#include "support/fixture.h"

namespace {

// Runs the demo package's help script against a fresh package directory and checks the file it
// leaves there. Each test calls runScript() first and needs its 0 before reading A/MGMT_TUT.HLP,
// since the later checks rest on that file.
class DemoHelpFileTest : public PackageTest {
 protected:
  int runScript() {
    const char* source = std::getenv("LETTERS_SOURCE");
    // Without LETTERS_SOURCE the root is two levels above this source file, so that path must
    // still resolve at run time.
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
  // A page is 15 * 50 = 750 bytes with no line ends, so short rows have to be padded with blanks.
  EXPECT_EQ(file.size() % 750, 0u);
  // The help viewer holds only the first 18432 bytes, which leaves room for 24 whole pages (18000
  // bytes).
  EXPECT_LE(file.size(), 18432u);
  for (unsigned char ch : file) ASSERT_TRUE(ch >= 32 && ch < 127) << "byte " << int(ch);
  std::string menuPage = file.substr(750, 750);
  for (const char* item : {" 1 ", " 2 ", " 3 ", "F3 print", "F8 save"})
    EXPECT_NE(menuPage.find(item), std::string::npos) << item;
}

// Every key of every screen is on a page F2 on the main menu can turn to.
TEST_F(DemoHelpFileTest, EveryKeyIsOnAPageTheMainMenusHelpReaches) {
  ASSERT_EQ(runScript(), 0);
  const int reachable = helpPagesFrom("A:MGMT_TUT.HLP", 2);
  std::string pages = readFile("A/MGMT_TUT.HLP").substr(750, static_cast<size_t>(reachable) * 750);
  // substr() stops at the end of the file, so only too small a count fails: with 3000 bytes, 3
  // reachable pages give 2250, but 2 give 1500.
  EXPECT_EQ(pages.size(), readFile("A/MGMT_TUT.HLP").size() - 750) << "a page past the last frame";
  for (const char* key : {"Up/Down", "PgUp/PgDn", "Enter", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9",
                          "Shift+F9", "F10", "F12", "Del", "Ins", "Tab", "Home", "End", "Backspace", "Esc",
                          "Ctrl+L", "Ctrl+Z", "Ctrl+Y", "Ctrl+F", "Ctrl+R", "Ctrl+Home", "Ctrl+End", "Ctrl+G",
                          "Ctrl+W", "Shift+arrows", "Ctrl+B", "Ctrl+C", "Ctrl+X", "Ctrl+V", "Ctrl+O", "Ctrl+S",
                          "Ctrl+T", "Ctrl+P", "copies", "--undelete", "--purge", "--merge", "--spell", "--recover"})
    EXPECT_NE(pages.find(key), std::string::npos) << key;
}

TEST_F(DemoHelpFileTest, LeavesAnExistingFileAlone) {
  writeFile("A/MGMT_TUT.HLP", "our own help");
  ASSERT_EQ(runScript(), 0);
  EXPECT_EQ(readFile("A/MGMT_TUT.HLP"), "our own help");
}

}  // namespace
