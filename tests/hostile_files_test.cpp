// Files from outside that are cut short, far too long, or not files at all: the program
// reads what it can, never hangs on them, and never writes through them outside the package.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <thread>

#include "app/startup.h"
#include "editor/editor.h"
#include "help/help_viewer.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "support/library_builder.h"

namespace fs = std::filesystem;

namespace {

// Runs f in a child process; true when it ended within the time (whatever f did), false when
// it was still running and had to be killed.
bool finishesInTime(const std::function<void()>& f, std::chrono::milliseconds limit = std::chrono::seconds(5)) {
  pid_t child = fork();
  if (child == 0) {
    try {
      f();
    } catch (...) {
    }
    _exit(0);
  }
  auto until = std::chrono::steady_clock::now() + limit;
  int status = 0;
  while (std::chrono::steady_clock::now() < until) {
    if (waitpid(child, &status, WNOHANG) == child) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(child, SIGKILL);
  waitpid(child, &status, 0);
  return false;
}


class HostileFilesTest : public LibraryTest {
 protected:
  void openRecord(int r) {
    program().list.pageTop = 1;
    program().list.selectedRow = 5 + r;
    EXPECT_EQ(openSelectedLetter(), Next::Editor);
  }
  // The editor with these keys, up to the screen it leaves for.
  Next edit(std::initializer_list<Key> keys) {
    type(keys);
    return enterEditor();
  }
};

// A counters file of 3 bytes and an index of 61 bytes hold no whole record: the list shows
// no letter, and the first letter saved makes both whole and sound. It takes number 2, since
// the file of number 1 is still there.
TEST_F(HostileFilesTest, CountersOfThreeBytesAndIndexOfSixtyOneListNothingUntilASave) {
  writeNumberedLibrary(1);
  writeFile("A/misclet.dat", std::string("\x05\x00\x07", 3));
  writeFile("A/STANDARD.LET", readFile("A/STANDARD.LET").substr(0, 61));
  EXPECT_EQ(libraryLetterCount(context()), 0);
  useLibrary(personalLibrary);
  EXPECT_EQ(libraryLetterCount(context()), 0) << "the personal record lies past the end of the file";
  useLibrary(standardLibrary);

  type({'N', 'E', 'W', keyEnter});
  ASSERT_EQ(showLetterList(), Next::Editor);
  ASSERT_EQ(edit({'x', keyF8}), Next::LetterList);

  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(1, 2));
  EXPECT_EQ(readFile("A/STANDARD.LET").size(), 62u);
  EXPECT_EQ(readFile("A/STND1.LET"), letterBytes({textLine("Line of letter 1")}));
  EXPECT_EQ(listedLetters().count(title50("NEW")), 1u);
  EXPECT_TRUE(checkLibrary(context()).empty());
}

// A letter file of 10,000 records opens as its first 150 lines, the check names it, and a
// save writes it back as a letter again.
TEST_F(HostileFilesTest, LetterFileOfTenThousandRecords) {
  writeNumberedLibrary(1);
  std::string huge;
  for (int i = 1; i <= 10000; ++i) huge += textLine("record " + std::to_string(i));
  writeFile("A/STND1.LET", huge);
  ASSERT_EQ(checkLibrary(context()).size(), 1u);
  EXPECT_NE(checkLibrary(context())[0].find("more than 150 lines"), std::string::npos);

  openRecord(1);
  EXPECT_EQ(program().lineCount, 150);
  EXPECT_EQ(program().letter.line(150), textLine("record 150"));
  ASSERT_EQ(edit({keyF8}), Next::LetterList);
  EXPECT_EQ(readFile("A/STND1.LET"), huge.substr(0, 150 * 73));
  EXPECT_TRUE(checkLibrary(context()).empty());
}

// A help file of 1 MB: the window holds its first 18432 bytes and pages through a long run.
TEST_F(HostileFilesTest, HelpFileOfOneMegabyte) {
  std::string big(1 << 20, 'h');
  for (size_t i = 0; i < big.size(); i += 97) big[i] = static_cast<char>(i % 251);
  writeFile("A/MGMT_TUT.HLP", big);
  resetHelpViewer();
  saveScreen();
  openHelp("A:MGMT_TUT.HLP", 20, 12);
  for (int i = 0; i < 11; ++i) turnPage(+1);
  EXPECT_EQ(helpViewer().front, 12);
  EXPECT_EQ(std::string(helpViewer().text.begin(), helpViewer().text.end()), big.substr(0, helpBufferSize));
  restoreScreen();
}

// A named pipe, a directory or a link where a file should be: reading never waits for a
// writer that does not come, and saving replaces the link instead of writing where it points.
TEST_F(HostileFilesTest, PipesDirectoriesAndLinksInPlaceOfFiles) {
  writeNumberedLibrary(2);
  ASSERT_EQ(mkfifo((dir / "A/MGMT_TUT.HLP").c_str(), 0644), 0);
  fs::remove(dir / "A/STND1.LET");
  ASSERT_EQ(mkfifo((dir / "A/STND1.LET").c_str(), 0644), 0);

  // In a child first: a reader that waits would hang the test run itself.
  ASSERT_TRUE(finishesInTime([] { openHelp("A:MGMT_TUT.HLP", 1, 1); })) << "help on a pipe";
  ASSERT_TRUE(finishesInTime([this] { checkLibrary(context(), CheckDepth::traces); })) << "check on a pipe";
  ASSERT_TRUE(finishesInTime([this] { openRecord(1); })) << "opening a pipe";

  resetHelpViewer();
  openHelp("A:MGMT_TUT.HLP", 1, 1);
  EXPECT_EQ(helpViewer().front, 0) << "a pipe is no help file";
  const auto problems = checkLibrary(context());
  ASSERT_EQ(problems.size(), 1u);
  EXPECT_NE(problems[0].find("STND1.LET"), std::string::npos) << problems[0];

  // A directory in place of the letter file is a failure of its own, not a crash.
  fs::remove(dir / "A/STND1.LET");
  fs::create_directory(dir / "A/STND1.LET");
  program().list.pageTop = 1;
  program().list.selectedRow = 6;
  EXPECT_NE(raisedCode([] { openSelectedLetter(); }), 0);

  // A letter file that links outside the package.
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside.LET");
  const std::string outsideBytes = textLine("outside the package");
  {
    std::ofstream(outside, std::ios::binary) << outsideBytes;
  }
  fs::remove(dir / "A/STND2.LET");
  fs::create_symlink(outside, dir / "A/STND2.LET");
  openRecord(2);
  program().letter.line(1) = textLine("changed");
  ASSERT_EQ(edit({keyF8}), Next::LetterList);
  std::ifstream in(outside, std::ios::binary);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), outsideBytes);
  EXPECT_FALSE(fs::is_symlink(dir / "A/STND2.LET"));
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("changed")}));
  fs::remove(outside);
}

// A link planted at a record file's name: one that leads nowhere never makes the program create
// the file it names, one to a file outside the package is read but never opened for writing,
// and --check names every such link.
TEST_F(HostileFilesTest, LinksAtRecordFileNamesAreNeverWrittenOrCreatedThrough) {
  writeNumberedLibrary(2);
  const fs::path outside = dir.parent_path() / (dir.filename().string() + "-outside");
  struct Case {
    const char* name;                 // in the package
    std::function<void()> use;        // what the program does with it
  };
  auto saveNewLetter = [&] {
    SaveRequest request;
    request.newLetter = true;
    request.title = title50("NEW ONE");
    LetterBuffer letter;
    letter.clear();
    saveLetterFiles(context(), letter, 1, request);
  };
  const Case cases[] = {
      {"A/misclet.dat", [&] { libraryLetterCount(context()); saveNewLetter(); }},
      {"A/STANDARD.LET", [&] { libraryLetterCount(context()); saveNewLetter(); }},
      {"A/STND1.LET", [&] { openRecord(1); }},
      {"A/srch.dat", [&] { readSharedState(); writeSharedState(); }},
  };
  for (const Case& c : cases) {
    std::string kept = readFile(c.name);
    // A link that leads nowhere.
    fs::remove(dir / c.name);
    fs::create_symlink(outside, dir / c.name);
    raisedCode(c.use);
    EXPECT_FALSE(fs::exists(outside)) << c.name << ": the program created the link's target";
    std::vector<std::string> named = checkDrives(program().config);
    for (const std::string& p : checkLibrary(context())) named.push_back(p);
    bool told = false;
    for (const std::string& p : named) told = told || (p.find(c.name + 2) != std::string::npos && p.find("link") != std::string::npos);
    EXPECT_TRUE(told) << c.name << ": --check does not name the link";

    // A link to a file outside the package: read, never written.
    const std::string outsideBytes = kept;
    { std::ofstream(outside, std::ios::binary) << outsideBytes; }
    fs::permissions(outside, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                 fs::perms::others_read);
    struct stat before{};
    ASSERT_EQ(::stat(outside.c_str(), &before), 0);
    fs::remove(dir / c.name);
    fs::create_symlink(outside, dir / c.name);
    raisedCode(c.use);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(std::ifstream(outside, std::ios::binary).rdbuf()), {}), outsideBytes)
        << c.name << ": written through the link";
    // Put back as it was for the next case.
    fs::remove(outside);
    if (fs::is_symlink(dir / c.name)) fs::remove(dir / c.name);
    writeNumberedLibrary(2);
    if (std::string(c.name) == "A/srch.dat") writeFile(c.name, kept);
  }
}

}  // namespace

namespace {

// Under the library lock too, a link at a record file's name that leads nowhere is no file
// (53) at once: it is no name a shared drive's cache still answers, to be waited for.
TEST_F(HostileFilesTest, AChangeFindsADanglingLinkNoFileAtOnce) {
  for (const char* name : {"A/misclet.dat", "A/STANDARD.LET"}) {
    writeNumberedLibrary(2);
    const fs::path outside = dir.parent_path() / (dir.filename().string() + "-nowhere");
    fs::remove(dir / name);
    fs::create_symlink(outside, dir / name);
    SaveRequest request;
    request.newLetter = true;
    request.title = title50("NEW ONE");
    LetterBuffer letter;
    letter.clear();
    auto started = std::chrono::steady_clock::now();
    EXPECT_EQ(raisedCode([&] { saveLetterFiles(context(), letter, 1, request); }), errFileNotFound) << name;
    EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << name;
    EXPECT_FALSE(fs::exists(outside)) << name;
    fs::remove(dir / name);
  }
}

}  // namespace
