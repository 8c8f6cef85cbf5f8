// The library in the real program and a real terminal: open a letter, move and save it;
// delete a letter; create a new letter from the main menu; save on a full disk.
#include <gtest/gtest.h>
#include <sys/mount.h>

#include <filesystem>
#include <fstream>

#include "support/e2e.h"
#include "support/library_builder.h"

namespace {

// Starts each test from a standard library of two letters written before the program runs. The
// tests then steer the program by keys, wait for text on its screen, and afterwards read the
// library's files directly, so screen and disk are checked apart.
class LibraryEndToEnd : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"QUARTERLY REPORT", {textLine("First line of the report", 13), textLine("Second line")}},
                  {"HOLIDAY ROTA", {textLine("Rota")}}});
  }
  // Main menu choice 1: the standard library's list.
  void openList(E2eRun& run) {
    // Keys go out only once the screen they are meant for is showing.
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  }
};

TEST_F(LibraryEndToEnd, OpenMoveAndSave) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  openList(run);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("First line of the report"));
  run.keys({"Down", "Right"});
  ASSERT_TRUE(run.waitForText("L= 2"));
  run.keys({"F8"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  EXPECT_EQ(readFile("A/STND1.LET"),
            letterBytes({textLine("First line of the report", 13), textLine("Second line")}));
  EXPECT_TRUE(checkLibrary(context()).empty());
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForExit().has_value());
}

TEST_F(LibraryEndToEnd, DeleteALetter) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  openList(run);
  run.keys({"F10"});
  ASSERT_TRUE(run.waitForText("Press Y or N and Enter."));
  run.keys({"y", "Enter"});
  ASSERT_TRUE(run.waitForText("KEPT IN THE WASTEBASKET"));
  // Record 1 is listed on row 6, so the deleted title is looked for there alone.
  EXPECT_EQ(run.row(6).find("QUARTERLY REPORT"), std::string::npos);
  ASSERT_TRUE(run.waitForText("HOLIDAY ROTA"));
  EXPECT_FALSE(exists("A/STND1.LET"));
  EXPECT_EQ(listedLetters().size(), 1u);
  EXPECT_TRUE(checkLibrary(context()).empty());
}

TEST_F(LibraryEndToEnd, NewLetterFromTheMainMenu) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"3", "Enter"});
  ASSERT_TRUE(run.waitForText("Type the name of your document and press Enter."));
  run.text("minutes");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("MINUTES"));
  run.keys({"F8"});
  ASSERT_TRUE(run.waitForText("PERSONAL FORMS/LETTERS"));
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  // The program chose its library in its own process; the fixture has to switch too before it
  // reads the personal list.
  useLibrary(personalLibrary);
  EXPECT_EQ(listedLetters().count(title50("MINUTES")), 1u);
  EXPECT_TRUE(checkLibrary(context()).empty());
}

TEST_F(LibraryEndToEnd, SaveOnAFullDiskShowsTheErrorBox) {
  SKIP_WITHOUT_E2E();
  // The standard library's drive on a small memory file system, filled to the last block.
  std::filesystem::rename(dir / "A", dir / "A-files");
  std::filesystem::create_directory(dir / "A");
  if (::mount("tmpfs", (dir / "A").c_str(), "tmpfs", 0, "size=256k") != 0)
    GTEST_SKIP() << "cannot mount a memory file system here";
  // Unmounts on every way out of the test, a failed ASSERT included. The run lives in an inner
  // scope, so it ends first.
  struct Unmount {
    std::filesystem::path at;
    ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
  } unmount{dir / "A"};
  for (const auto& e : std::filesystem::directory_iterator(dir / "A-files"))
    std::filesystem::copy(e.path(), dir / "A" / e.path().filename());
  std::string before = readFile("A/STND1.LET");
  {
    std::ofstream filler(dir / "A/filler", std::ios::binary);
    // Flushing each block makes a full disk fail the stream, which ends the loop. The file stays,
    // so the space stays taken.
    std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }
  {
    E2eRun run(dir);
    openList(run);
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText("First line of the report"));
    // Text typed far down makes the letter longer than its two stored records, because the saved
    // length reaches to the last line that is not blank.
    run.keys({"PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn", "PgDn"});
    run.text("the end");
    run.keys({"F8"});
    ASSERT_TRUE(run.waitForText("There is no more room on your floppy disk."));
    // A failed save must leave the old letter whole.
    EXPECT_EQ(readFile("A/STND1.LET"), before);
    EXPECT_TRUE(checkLibrary(context()).empty());
    run.kill();
  }
}

}  // namespace
