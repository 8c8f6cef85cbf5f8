// Recovery files: what they hold, the names they take without replacing a file, a save that
// fails at any file operation leaving the typed letter in one, and the editor setting the
// exit hook only while it holds the letter.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "editor/editor.h"
#include "editor/recovery.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "platform/terminal/terminal.h"
#include "support/library_builder.h"
#include "support/recovery_files.h"

namespace fs = std::filesystem;

namespace {

// 5 March 2024, 14:07:09 local time.
std::time_t fixedTime() {
  std::tm t{};
  t.tm_year = 124;
  t.tm_mon = 2;
  t.tm_mday = 5;
  t.tm_hour = 14;
  t.tm_min = 7;
  t.tm_sec = 9;
  t.tm_isdst = -1;
  return std::mktime(&t);
}

using RecoveryFileTest = PackageTest;

TEST_F(RecoveryFileTest, TextShowsTitleAndLinesAsTheScreenDoes) {
  LetterBuffer letter;
  letter.line(1) = textLine("Dear Ms Brown,   ", paragraphMark);
  letter.line(3) = textLine("Caf\x82 for \xAB of the team", paragraphMark);  // é, ½ in code page 437
  letter.line(4) = topOfPageLine();
  letter.line(5) = textLine(std::string("an\x01" "chor and a ") + '\0' + "zero byte");
  letter.line(6) = textLine("", paragraphMark);  // a mark alone is a line of the letter
  std::string rule;
  for (int i = 0; i < 72; ++i) rule += "\u2500";
  // The second line names the library and the package (the working directory) it came from.
  const std::string field = "\u27E6kept from the personal library of " + fs::current_path().string() + "\u27E7";
  EXPECT_EQ(recoveryText(textField("MINUTES", 50), letter, personalLibrary),
            "MINUTES\n" + field + "\n"
            "Dear Ms Brown,\u21B5\n"
            "\n"
            "Caf\u00e9 for \u00bd of the team\u21B5\n" +
                rule + "\n" +
                "an\u263Achor and a \u27E600\u27E7zero byte\n"
                "\u21B5\n");

  EXPECT_EQ(recoveryText(std::string(50, ' '), LetterBuffer{}, standardLibrary),
            "\n\u27E6kept from the standard library of " + fs::current_path().string() + "\u27E7\n");
  // The last line of the letter, full to column 72, keeps all of it.
  LetterBuffer full;
  full.line(150) = std::string(72, 'x') + ' ';
  // A letter without a single mark whose blank lines a plain text's reading would mark says
  // so on its first line, to be taken as it is.
  EXPECT_EQ(recoveryText("T", full, personalLibrary),
            "T\n" + field + "\n\u27E6mark 20\u27E7\n" + std::string(148, '\n') + std::string(72, 'x') + "\n");
}

TEST_F(RecoveryFileTest, NamesFollowTheClockAndNeverReplaceAFile) {
  const std::time_t when = fixedTime();
  EXPECT_EQ(recoveryFileName(when, 0), "letters-recovered-20240305-140709.txt");
  EXPECT_EQ(recoveryFileName(when, 2), "letters-recovered-20240305-140709-2.txt");

  LetterBuffer letter;
  letter.line(1) = textLine("Kept words");
  writeFile("letters-recovered-20240305-140709.txt", "someone's file");
  // A link in the way is a name taken too: nothing is written where it points.
  fs::create_symlink(dir / "elsewhere.txt", dir / "letters-recovered-20240305-140709-1.txt");

  std::string first = writeRecoveryFile("TITLE", letter, personalLibrary, when);
  std::string second = writeRecoveryFile("TITLE", letter, personalLibrary, when);
  EXPECT_EQ(first, (fs::current_path() / "letters-recovered-20240305-140709-2.txt").string());
  EXPECT_EQ(second, (fs::current_path() / "letters-recovered-20240305-140709-3.txt").string());
  EXPECT_EQ(readFile("letters-recovered-20240305-140709.txt"), "someone's file");
  EXPECT_FALSE(fs::exists(dir / "elsewhere.txt"));
  const std::string kept = "TITLE\n\u27E6kept from the personal library of " + fs::current_path().string() +
                           "\u27E7\nKept words\n";
  EXPECT_EQ(readFile("letters-recovered-20240305-140709-2.txt"), kept);
  EXPECT_EQ(readFile("letters-recovered-20240305-140709-3.txt"), kept);
  // Only the user who wrote the letter may read it.
  struct stat st{};
  ASSERT_EQ(::stat(first.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 077, 0u);
}

// A package directory that takes no file: the user's state directory, else ~/.local/state,
// else a private file of /tmp; the place that takes it is made private when missing.
TEST_F(RecoveryFileTest, APackageDirectoryThatCannotTakeTheFileSendsItToTheUsersOwnPlaces) {
  // A working directory that has been removed takes no new file, whoever the user is.
  fs::create_directory(dir / "gone");
  fs::current_path(dir / "gone");
  fs::remove(dir / "gone");
  const fs::path home = dir.string() + "-home";
  const std::string oldHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  ::setenv("HOME", home.c_str(), 1);
  LetterBuffer letter;
  letter.clear();
  letter.line(1) = textLine("Kept words");
  struct Case {
    const char* places;
    const char* xdg;  // nullptr: unset
    bool homeUsable;
    std::string expectedDirectory;
  };
  const Case cases[] = {
      {"state directory", stateHome.c_str(), true, (stateHome / "letters").string()},
      {"~/.local/state", nullptr, true, (home / ".local/state/letters").string()},
      {"/tmp", "/dev/null/state", false, "/tmp"},
  };
  for (const Case& c : cases) {
    if (c.xdg) {
      ::setenv("XDG_STATE_HOME", c.xdg, 1);
    } else {
      ::unsetenv("XDG_STATE_HOME");
    }
    ::setenv("HOME", c.homeUsable ? home.c_str() : "/dev/null", 1);
    std::string path = writeRecoveryFile("TITLE", letter, personalLibrary, fixedTime());
    ASSERT_FALSE(path.empty()) << c.places;
    EXPECT_EQ(fs::path(path).parent_path().string(), c.expectedDirectory) << c.places;
    EXPECT_TRUE(fs::path(path).filename().string().starts_with("letters-recovered-20240305-140709")) << path;
    std::ifstream in(path);
    // The working directory is gone: the field names the library alone.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}),
              "TITLE\n\u27E6kept from the personal library\u27E7\nKept words\n")
        << c.places;
    struct stat st{};
    ASSERT_EQ(::stat(path.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 077, 0u) << c.places;
    ASSERT_EQ(::stat(c.expectedDirectory.c_str(), &st), 0);
    if (c.expectedDirectory != "/tmp") {
      EXPECT_EQ(st.st_mode & 077, 0u) << c.places;
    }
    fs::remove(path);
  }
  fs::current_path(dir);
  ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
  ::setenv("HOME", oldHome.c_str(), 1);
  fs::remove_all(home);
  EXPECT_TRUE(recoveryFiles(dir).empty());
}

// A save that fails leaves the letter as typed in a recovery file before the error box.
class FailedSaveTest : public LibraryTest {
 protected:
  void prepare(bool newLetter) {
    for (const char* d : {"A", "B"}) fs::remove_all(dir / d);
    for (const std::string& name : recoveryFiles(dir)) fs::remove(dir / name);
    makePackage();
    useLibrary(standardLibrary);
    writeNumberedLibrary(2);
    Program& p = program();
    if (newLetter) {
      p.newLetter = true;
      p.letter.clear();
      p.letterTitle = title50("BRAND NEW");
    } else {
      p.newLetter = false;
      p.list.pageTop = 1;
      p.list.selectedRow = 6;
      openSelectedLetter();
    }
    p.letter.line(2) = textLine("Words typed before the disk filled up", paragraphMark);
  }
};

TEST_F(FailedSaveTest, AFailureAtAnyFileOperationLeavesTheTypedLetterInARecoveryFile) {
  for (bool newLetter : {true, false}) {
    prepare(newLetter);
    auto before = listedLetters();
    saveAndExit();
    auto after = listedLetters();
    EXPECT_TRUE(recoveryFiles(dir).empty()) << "a save that works writes none";

    long failures = 0;
    for (long n = 1; n < 1000; ++n) {
      prepare(newLetter);
      std::string expected = recoveryText(program().letterTitle, program().letter, program().library.kind);
      fileFaults() = FileFaults{};
      fileFaults().failAt = n;
      fileFaults().failErrno = ENOSPC;
      bool failed = false;
      try {
        saveAndExit();
      } catch (const RaisedError& e) {
        failed = true;
        EXPECT_EQ(e.code, errDiskFull);
      }
      fileFaults() = FileFaults{};
      std::string when = std::string(newLetter ? "new" : "loaded") + " letter, failure at operation " +
                         std::to_string(n);
      if (!failed) {
        EXPECT_TRUE(recoveryFiles(dir).empty()) << when;
        break;
      }
      ++failures;
      std::vector<std::string> files = recoveryFiles(dir);
      ASSERT_EQ(files.size(), 1u) << when;
      EXPECT_EQ(readFile(files[0]), expected) << when;
      EXPECT_NE(expected.find("Words typed before the disk filled up"), std::string::npos);
      // The library lists its letters as before the save, or (a failure after the last
      // rename) as after it; never a half-saved letter.
      auto now = listedLetters();
      EXPECT_TRUE(now == before || now == after) << when;
      EXPECT_EQ(checkLibrary(context()), std::vector<std::string>{}) << when;
    }
    EXPECT_GT(failures, 5);
  }
}

// A loaded letter saved unchanged: the library still holds it when the save fails, so no
// file is written; but when another instance deleted it meanwhile, this is the only copy.
TEST_F(FailedSaveTest, AnUnchangedLetterGetsARecoveryFileOnlyWhenTheLibraryLostIt) {
  for (bool deletedMeanwhile : {false, true}) {
    prepare(false);
    Program& p = program();
    p.letter = p.storedLetter = LetterBuffer{};
    openSelectedLetter();
    p.storedLetter = p.letter;  // as the editor remembers it on the way in
    if (deletedMeanwhile) {
      deleteLetterFiles(context(), 1);
    } else {
      fileFaults() = FileFaults{};
      fileFaults().failAt = 1;
      fileFaults().failErrno = ENOSPC;
    }
    int code = raisedCode([] { saveAndExit(); });
    fileFaults() = FileFaults{};
    EXPECT_EQ(code, deletedMeanwhile ? errFileNotFound : errDiskFull);
    EXPECT_EQ(recoveryFiles(dir).size(), deletedMeanwhile ? 1u : 0u) << deletedMeanwhile;
  }
}

// The exit hook is the editor's only while it runs, however it is left.
using EditorHookTest = LibraryTest;

TEST_F(EditorHookTest, TheHookIsSetInTheEditorAndClearedWhenItIsLeft) {
  bool setWhileWaiting = false;
  device().onPause = [&] { setWhileWaiting = beforeSignalExit == recoverLetterBeforeExit; };
  // F3 on a line with text is refused with a message pause; then the script ends in the editor.
  program().letter.line(1) = textLine("x");
  type({keyF3});
  try {
    enterEditor();
  } catch (const ScriptEnded&) {
  }
  EXPECT_TRUE(setWhileWaiting);
  EXPECT_EQ(beforeSignalExit, nullptr);

  // Left by a failed save: cleared on the way to the error box.
  program().newLetter = true;
  program().letterTitle = title50("HOOKED");
  fileFaults().failAt = 1;
  fileFaults().failErrno = ENOSPC;
  type({keyF8});
  EXPECT_THROW(enterEditor(), RaisedError);
  fileFaults() = FileFaults{};
  EXPECT_EQ(beforeSignalExit, nullptr);
  EXPECT_EQ(recoveryFiles(dir).size(), 1u);
}

}  // namespace
