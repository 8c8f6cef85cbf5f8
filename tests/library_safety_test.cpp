// Saving and deleting lose nothing: a failure at any file operation, or the process killed
// right after any of them, leaves every listed letter with its old or its new content and a
// library that reads soundly.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>

#include "app/flow.h"
#include "library/letter_list.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "library/other_letters.h"
#include "platform/process/chain.h"
#include "editor/recovery.h"
#include "platform/files/drive_listing.h"
#include "platform/files/errors.h"
#include "platform/process/exit_notes.h"
#include "support/recovery_files.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace {

enum class Operation { SaveLoaded, SaveNew, Delete, SaveAs };

const char* nameOf(Operation op) {
  switch (op) {
    case Operation::SaveLoaded: return "save of a loaded letter";
    case Operation::SaveNew: return "save of a new letter";
    case Operation::Delete: return "deletion";
    case Operation::SaveAs: return "save of a loaded letter as a new one";
  }
  return "";
}

class SafetyTest : public LibraryTest,
                   public ::testing::WithParamInterface<std::tuple<Operation, int>> {
 protected:
  Operation op() const { return std::get<0>(GetParam()); }

  // A fresh library of three letters (two for a new letter) and the program ready for the
  // operation.
  void prepare() {
    for (const char* d : {"A", "B", "deleted"}) std::filesystem::remove_all(dir / d);
    makePackage();
    useLibrary(std::get<1>(GetParam()));
    Program& p = program();
    p.editor.anchorLine = 4;
    device().script.clear();
    writeNumberedLibrary(op() == Operation::SaveNew ? 2 : 3);
    // The other library has letters too: its counters must survive.
    int other = context().kind == standardLibrary ? 2 : 1;
    std::string counters = readFile(programDrive() + "misclet.dat");
    counters.resize(10, '\0');
    counters.replace(static_cast<size_t>(other - 1) * 5, 5, countersBytes(5, 12, 0x77));
    writeFile(programDrive() + "misclet.dat", counters);

    p.list.pageTop = 1;
    p.list.selectedRow = 7;
    switch (op()) {
      case Operation::SaveLoaded:
      case Operation::SaveAs:
        p.newLetter = false;
        openSelectedLetter();
        p.letter.line(1) = textLine("Changed first line", 13);
        p.letter.line(9) = textLine("A new last line");
        break;
      case Operation::SaveNew:
        p.newLetter = true;
        p.letter.clear();
        p.letterTitle = title50("BRAND NEW");
        for (int i = 1; i <= 20; ++i) p.letter.line(i) = textLine("New line " + std::to_string(i));
        break;
      case Operation::Delete:
        type({'Y', keyEnter});
        break;
    }
    otherCounters = counters.substr(static_cast<size_t>(other - 1) * 5, 5);
  }

  void perform() {
    if (op() == Operation::Delete) {
      ASSERT_TRUE(deleteSelectedLetter());
    } else if (op() == Operation::SaveAs) {
      ASSERT_TRUE(saveLetterAs(title50("SAVED AS")));
    } else {
      ASSERT_EQ(saveAndExit(), Next::LetterList);
    }
  }

  // The library as the list and loading read it: before and after the operation, and how
  // many file operations the operation takes.
  void learnStates() {
    prepare();
    before = listedLetters();
    fileFaults() = FileFaults{};
    perform();
    operations = fileFaults().operations;
    after = listedLetters();
    ASSERT_NE(before, after);
  }

  // The text of the letter a deletion takes (LETTER 2), whole in the wastebasket.
  bool deletedLetterKept() const {
    const std::string whole = "LETTER 2\n\u27E6kept from the " +
                              std::string(context().kind == standardLibrary ? "standard" : "personal") +
                              " library of " + std::filesystem::current_path().string() +
                              "\u27E7\nLine of letter 2\n";
    if (!std::filesystem::is_directory(dir / "deleted")) return false;
    for (const auto& e : std::filesystem::directory_iterator(dir / "deleted"))
      if (e.path().filename().string().ends_with("-LETTER-2.txt") &&
          readFile("deleted/" + e.path().filename().string()) == whole)
        return true;
    return false;
  }

  void expectSound(const std::string& when) {
    auto now = listedLetters();
    EXPECT_TRUE(now == before || now == after) << when;
    // Never neither: a deletion that has happened has kept the letter's text.
    if (op() == Operation::Delete && now == after) {
      EXPECT_TRUE(deletedLetterKept()) << when;
    }
    EXPECT_EQ(checkLibrary(context()), std::vector<std::string>{}) << when;
    int other = context().kind == standardLibrary ? 2 : 1;
    EXPECT_EQ(readFile(programDrive() + "misclet.dat").substr(static_cast<size_t>(other - 1) * 5, 5),
              otherCounters)
        << when;
  }

  bool temporariesLeft() const {
    for (const char* d : {"A/", "B/"})
      for (std::string_view t : temporaryNames)
        if (std::filesystem::exists(dir / (d + std::string(t)))) return true;
    return false;
  }

  // The next change of the library (a new letter saved) works as ever and finishes what the
  // interrupted one left: afterwards the check finds no trace of it, but for the file of a new
  // letter whose save did not happen, which is kept (it may be the only copy of that text).
  void expectTheNextChangeFinishesIt(const std::string& when, bool happened) {
    Program& p = program();
    p.newLetter = true;
    p.letter.clear();
    p.letterTitle = title50("AFTERWARDS");
    ASSERT_EQ(raisedCode([] { saveAndExit(); }), 0) << when;
    EXPECT_FALSE(temporariesLeft()) << when;
    EXPECT_FALSE(std::filesystem::exists(dir / "A" / pendingDeletionName)) << when;
    EXPECT_EQ(listedLetters().count(title50("AFTERWARDS")), 1u) << when;
    std::vector<std::string> traces;
    for (const std::string& line : checkLibrary(context(), CheckDepth::traces))
      if (happened || (op() != Operation::SaveNew && op() != Operation::SaveAs) || line.find("named by no index record") == std::string::npos)
        traces.push_back(line);
    EXPECT_EQ(traces, std::vector<std::string>{}) << when;
  }

  std::map<std::string, std::string> before, after;
  std::string otherCounters;
  long operations = 0;
};

// A failure raised (the error box) means the change did not happen: the library lists what it
// listed before. A failure after the change's commit point raises nothing; the change has
// happened, and what it left undone the next change finishes.
TEST_P(SafetyTest, AFailureAtAnyFileOperationLeavesTheOldStateOrTheNew) {
  learnStates();
  long failures = 0, finishedLater = 0;
  for (long n = 1; n <= operations; ++n) {
    prepare();
    fileFaults() = FileFaults{};
    fileFaults().failAt = n;
    fileFaults().failErrno = ENOSPC;
    int code = 0;
    try {
      perform();
    } catch (const RaisedError& e) {
      code = e.code;
    }
    fileFaults() = FileFaults{};
    std::string when = std::string(nameOf(op())) + ", failure at operation " + std::to_string(n);
    if (code == 0) {
      ++finishedLater;
      EXPECT_EQ(listedLetters(), after) << when;
    } else {
      ++failures;
      EXPECT_EQ(code, errDiskFull) << when;
      EXPECT_EQ(listedLetters(), before) << when;
      EXPECT_FALSE(temporariesLeft()) << when;
    }
    expectSound(when);
    expectTheNextChangeFinishesIt(when, code == 0);
  }
  EXPECT_GT(failures, 8);
  EXPECT_GE(finishedLater, 1);
}

TEST_P(SafetyTest, AKillAfterAnyFileOperationLeavesTheLibraryReadable) {
  learnStates();
  long kills = 0;
  for (long n = 1; n <= operations + 1; ++n) {
    prepare();
    const int status = statusKilledAfter(n, [&] {
      try {
        perform();
      } catch (...) {
        return 3;
      }
      return ::testing::Test::HasFailure() ? 4 : 0;
    });
    ASSERT_NE(status, -1);
    std::string when = std::string(nameOf(op())) + ", killed after operation " + std::to_string(n);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << when;
      EXPECT_EQ(n, operations + 1) << when;
      EXPECT_EQ(listedLetters(), after) << when;
      EXPECT_FALSE(temporariesLeft()) << when;
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when;
    ++kills;
    expectSound(when);
    expectTheNextChangeFinishesIt(when, listedLetters() == after);
  }
  EXPECT_GT(kills, 8);
}

std::string caseName(const ::testing::TestParamInfo<std::tuple<Operation, int>>& info) {
  static const char* const names[] = {"SaveLoaded", "SaveNew", "Delete", "SaveAs"};
  return std::string(names[static_cast<int>(std::get<0>(info.param))]) +
         (std::get<1>(info.param) == standardLibrary ? "Standard" : "Personal");
}

INSTANTIATE_TEST_SUITE_P(
    Operations, SafetyTest,
    ::testing::Combine(::testing::Values(Operation::SaveLoaded, Operation::SaveNew, Operation::Delete),
                       ::testing::Values(int{standardLibrary}, int{personalLibrary})),
    caseName);
// Ctrl+S saves into the personal library whichever library the letter came from.
INSTANTIATE_TEST_SUITE_P(SaveAsNew, SafetyTest,
                         ::testing::Combine(::testing::Values(Operation::SaveAs), ::testing::Values(int{personalLibrary})),
                         caseName);

// The whole program: F8 in the editor on a full disk shows the error box, and the letter's
// files are as they were.
class SaveFailureTest : public LibraryTest {};

TEST_F(SaveFailureTest, FullDiskDuringF8ShowsTheErrorBox) {
  writeNumberedLibrary(2);
  auto before = snapshot();
  // The same keys up to F8 take the same file operations; count them once.
  type({'1', keyEnter, keyEnter});
  try {
    runProgram();
  } catch (const ScriptEnded&) {
  }
  long untilF8 = fileFaults().operations;
  ASSERT_GT(untilF8, 0);

  resetProgram();
  resetConsole();
  resetTraps();
  device() = Device{};
  fileFaults() = FileFaults{};
  // After the counters and the index are read again (4 operations and the 2 records), the
  // first line written to the new letter file.
  fileFaults().failAt = untilF8 + 8;
  fileFaults().failErrno = ENOSPC;
  type({'1', keyEnter, keyEnter, 'X', keyF8});
  try {
    runProgram();
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(row(19, 15, 52), " There is no more room on your floppy disk. Exit    ");
  fileFaults() = FileFaults{};
  auto now = snapshot();
  now.erase("A/srch.dat");
  before.erase("A/srch.dat");
  EXPECT_EQ(now, before);
}

// A real full disk: the standard library on a small memory file system filled to the last
// block (needs the right to mount; skipped without it).
class FullDiskTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    std::filesystem::rename(dir / "A", dir / "A-files");
    std::filesystem::create_directory(dir / "A");
    if (::mount("tmpfs", (dir / "A").c_str(), "tmpfs", 0, "size=256k") != 0) {
      GTEST_SKIP() << "cannot mount a memory file system here";
    }
    mounted = true;
    for (const auto& e : std::filesystem::directory_iterator(dir / "A-files"))
      std::filesystem::copy(e.path(), dir / "A" / e.path().filename());
  }
  void TearDown() override {
    if (mounted) ::umount2((dir / "A").c_str(), MNT_DETACH);
    LibraryTest::TearDown();
  }
  void fillDisk() {
    std::ofstream filler(dir / "A/filler", std::ios::binary);
    std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }
  bool mounted = false;
};

TEST_F(FullDiskTest, SaveOnAFullDiskRaisesDiskFullAndKeepsTheLetter) {
  writeNumberedLibrary(2);
  program().list.selectedRow = 7;
  openSelectedLetter();
  for (int i = 1; i <= 150; ++i) program().letter.line(i) = textLine("A longer letter than before");
  fillDisk();
  auto before = snapshot();
  int code = 0;
  try {
    saveAndExit();
  } catch (const RaisedError& e) {
    code = e.code;
  }
  EXPECT_EQ(code, errDiskFull);
  EXPECT_EQ(snapshot(), before);  // the half-written temporary is gone again
  EXPECT_TRUE(checkLibrary(context()).empty());

  std::filesystem::remove(dir / "A/filler");
  EXPECT_EQ(saveAndExit(), Next::LetterList);
  EXPECT_EQ(readFile("A/STND2.LET").size(), 150u * 73);
}

// The whole package directory on a small memory file system that is full: the letter of a
// failed save cannot go to a recovery file there, so it goes to the user's state directory,
// and the path is said when the program ends.
class FullPackageDirectoryTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=256k") != 0)
      GTEST_SKIP() << "cannot mount a memory file system here";
    mounted = true;
    std::filesystem::current_path(dir);  // into the file system just mounted over it
    makePackage();
  }
  void TearDown() override {
    if (mounted) {
      std::filesystem::current_path("/");
      ::umount2(dir.c_str(), MNT_DETACH);
    }
    LibraryTest::TearDown();
  }
  bool mounted = false;
};

TEST_F(FullPackageDirectoryTest, TheLetterOfAFailedSaveGoesToTheUsersStateDirectory) {
  writeNumberedLibrary(2);
  program().list.selectedRow = 7;
  openSelectedLetter();
  for (int i = 1; i <= 150; ++i) program().letter.line(i) = textLine("Typed while the disk was full");
  std::string expected = recoveryText(program().letterTitle, program().letter, program().library.kind);
  {
    std::ofstream filler(dir / "filler", std::ios::binary);
    std::string block(4096, 'f');
    while (filler.write(block.data(), static_cast<std::streamsize>(block.size()))) filler.flush();
  }
  forgetExitNotes();
  EXPECT_EQ(raisedCode([] { saveAndExit(); }), errDiskFull);
  EXPECT_TRUE(recoveryFiles(dir).empty());
  std::vector<std::string> kept = recoveryFiles(stateHome / "letters");
  ASSERT_EQ(kept.size(), 1u);
  std::ifstream in(stateHome / "letters" / kept[0]);
  EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), expected);
  const std::string path = (stateHome / "letters" / kept[0]).string();
  EXPECT_EQ(exitNotes(), (std::vector<std::string>{"the letter you were saving is kept in " + path,
                                                   "bring it back with: " + recoverCommand()}));
  forgetExitNotes();
}

// The whole program over scripted keys: what leaving the editor with and without saving does
// to the files.
class WholeProgramTest : public LibraryTest {
 protected:
  void run() {
    try {
      runProgram();
    } catch (const ScriptEnded&) {
    }
  }
  std::map<std::string, std::string> files() {
    auto f = snapshot();
    f.erase("A/srch.dat");
    return f;
  }
};

TEST_F(WholeProgramTest, EscEscChangesNoFile) {
  writeLibrary({{"FIRST", {textLine("one")}}, {"SECOND", {textLine("two", 13), textLine("more")}}});
  useLibrary(personalLibrary);
  writeFile("B/PERSONAL.LET", "");
  auto before = files();
  // Open the second standard letter, type over it, leave with Esc Esc and Esc to the menu;
  // then a new letter from the menu, left the same way.
  type({'1', keyEnter, keyDown, keyEnter, 'X', 'Y', keyEsc, keyEsc, keyEsc});
  type({'3', keyEnter});
  typeText("never saved");
  type({keyEnter, 'Z', keyEsc, keyEsc});
  run();
  EXPECT_EQ(row(1, 57, 22), "PERSONAL FORMS/LETTERS");
  EXPECT_EQ(files(), before);
}

TEST_F(WholeProgramTest, OpenMoveAndSave) {
  writeLibrary({{"FIRST", {textLine("one")}}, {"SECOND", {textLine("two", 13), textLine("more")}}});
  type({'1', keyEnter, keyDown, keyEnter, keyDown, keyRight, keyF8});
  run();
  EXPECT_EQ(row(7, 16, 6), "SECOND");  // the list again
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("two", 13), textLine("more")}));
  EXPECT_EQ(listedLetters().size(), 2u);
  EXPECT_TRUE(checkLibrary(context()).empty());
}

TEST_F(WholeProgramTest, NewLetterFromTheMainMenuIsSavedInThePersonalLibrary) {
  type({'3', keyEnter});
  typeText("memo");
  type({keyEnter, keyF8});
  run();
  useLibrary(personalLibrary);
  EXPECT_EQ(row(6, 16, 4), "MEMO");
  EXPECT_EQ(row(1, 57, 22), "PERSONAL FORMS/LETTERS");
  EXPECT_EQ(readFile("B/PERS1.LET"), std::string(73, ' '));
  EXPECT_EQ(readFile("A/misclet.dat"), std::string(5, '\0') + countersBytes(1, 1));
  EXPECT_EQ(listedLetters().size(), 1u);
}

// The program's own check, run as a keeper of the letters runs it: `letters --check` in the
// package directory.
class CheckCommandTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  }
  // Every entry under the package directory with its size and modification time.
  std::map<std::string, std::string> listing() const {
    std::map<std::string, std::string> entries;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      struct stat st{};
      ::lstat(e.path().c_str(), &st);
      entries[e.path().lexically_relative(dir).string()] =
          std::to_string(st.st_size) + " " + std::to_string(st.st_mtim.tv_sec) + "." +
          std::to_string(st.st_mtim.tv_nsec) + " " + std::to_string(st.st_mode);
    }
    return entries;
  }
};

// Every line names the file and says what a user can do about it.
TEST_F(CheckCommandTest, ReportsEachPlantedFaultOnALineOfItsOwn) {
  writeNumberedLibrary(6);
  std::filesystem::remove(dir / "A/STND2.LET");
  std::string index = readFile("A/STANDARD.LET");
  index.replace(2 * 62 + 50, 8, "STND-3  ");
  writeFile("A/STANDARD.LET", index);
  std::filesystem::remove(dir / "A/STND3.LET");
  writeFile("A/STND4.LET", std::string(80, ' '));
  writeFile("A/STND5.LET", std::string(2 * 73, '\xA5'));  // whole records of binary garbage
  const std::filesystem::path outside = dir.string() + "-elsewhere.LET";
  std::filesystem::remove(dir / "A/STND6.LET");
  std::filesystem::create_symlink(outside, dir / "A/STND6.LET");
  writeFile("A/STND9.LET", letterBytes({textLine("nobody's")}));
  std::filesystem::create_directory(dir / "A/LETTER.TMP");
  useLibrary(personalLibrary);
  writeLibrary({{"SAME", {textLine("one")}}, {"SAME", {textLine("two")}}});
  setCounters(3, 2);
  writeFile("B/PERSONAL.LET", readFile("B/PERSONAL.LET") + std::string(30, 'x'));
  writeFile("B/FI2.LET", "");
  writeFile("A/misclet.dat", readFile("A/misclet.dat") + "x");
  auto before = listing();

  BinaryRun run = runLettersBinary({"--check"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.err, "");
  const std::string standard = "STANDARD FORMS/LETTERS: A:STANDARD.LET record ";
  const std::string expected[] = {
      "A:LETTER.TMP is a directory, not a file: no save or deletion can go ahead until it is removed",
      "B:FI2.LET is left from an interrupted save or deletion: the next save or deletion removes it",
      "A:misclet.dat: 11 bytes are not whole 5-byte records: the part record reads as if it ended in "
      "zero bytes, and the next new letter or deletion writes it whole",
      standard + "2: letter file A:STND2.LET is missing: restore it from a backup, or delete the letter "
                 "(F10 on the list removes its entry); opening the letter makes it anew, empty",
      standard + "3: stem \"STND-3  \" is not a letter file name: the letter can be neither opened nor "
                 "deleted; restore A:STANDARD.LET from a backup",
      standard + "4: letter file A:STND4.LET is not whole 73-byte records: the part line at the end is "
                 "read only when it holds half a line or more, and saving the letter writes whole records",
      standard + "5: letter file A:STND5.LET: 2 of its 2 records are no letter lines (their mark column "
                 "holds neither blank, paragraph end nor page break): the file holds something other "
                 "than a letter; restore it from a backup",
      standard + "6: letter file A:STND6.LET is a link to " + outside.string() +
          ": opening the letter reads that file, and saving it puts a file of its own in the link's "
          "place; put the letter file itself there",
      "STANDARD FORMS/LETTERS: letter file A:STND9.LET is named by no index record (left by an "
      "interrupted save or by damaged counters): bring it back with " +
          std::filesystem::canonical(lettersBinary()).string() + " --import A/STND9.LET "
      "--to standard --title TITLE and then delete it, or delete it",
      "PERSONAL FORMS/LETTERS: A:misclet.dat counts 3 letters, B:PERSONAL.LET holds 2 records: the "
      "list shows 2; the next new letter or deletion brings the count in line",
      "PERSONAL FORMS/LETTERS: B:PERSONAL.LET: 154 bytes are not whole 62-byte records: the part "
      "record at the end is not listed, and the next save leaves it out",
      "PERSONAL FORMS/LETTERS: B:PERSONAL.LET record 2: title \"SAME" + std::string(46, ' ') +
          "\" is also record 1: the list shows both; delete one of them",
      "6 standard and 2 personal letters: 12 problems, one a line above",
  };
  EXPECT_EQ(outputLines(run.out), std::vector<std::string>(std::begin(expected), std::end(expected)));
  EXPECT_EQ(listing(), before);
}

TEST_F(CheckCommandTest, ASoundPackagePassesAndIsLeftAsItWas) {
  writeNumberedLibrary(3);
  useLibrary(personalLibrary);
  writeLibrary({{"MEMO", {textLine("one")}}, {"NOTE", {textLine("two", 13), textLine("more")}}}, 7);
  auto before = listing();
  BinaryRun run = runLettersBinary({"--check"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "3 standard and 2 personal letters: no problems\n");
  EXPECT_EQ(run.err, "");
  EXPECT_EQ(listing(), before);
  EXPECT_FALSE(std::filesystem::exists(dir / "A/LETTERS.LCK"));
}

}  // namespace

namespace {

// A deletion note is acted on only when it fits the library as it stands: one past its commit
// point is finished, one before it only removed, and any other (damaged, or planted by anyone
// who can write into a shared package) is set aside as KEPT.FIN untouched, which --check
// reports; no letter file goes and no listed letter falls off the list because of it.
TEST_F(LibraryTest, ADeletionNoteIsActedOnOnlyWhenItFitsTheLibrary) {
  struct Case {
    const char* what;
    std::string note;     // the bytes of LETTERS.FIN
    int count;            // letterCount in misclet.dat (the index holds 5 records)
    bool finished;        // PERS9.LET deleted and the count brought to 5
    bool setAside;        // else: only removed
  };
  auto note = [](int before, int after, const std::string& stem) {
    std::string b(6, '\0');
    setInt16(b, 0, personalLibrary);
    setInt16(b, 2, static_cast<int16_t>(before));
    setInt16(b, 4, static_cast<int16_t>(after));
    return b + textField(stem, 8);
  };
  const Case cases[] = {
      {"past its commit point", note(6, 5, "PERS9"), 6, true, false},
      {"counts the index does not hold", note(5, 4, "PERS9"), 5, false, true},
      {"a stem that is listed", note(6, 5, "PERS3"), 6, false, false},
      {"a number never given", note(6, 5, "PERS99"), 6, false, true},
      {"not a note", std::string(14, 'x'), 6, false, true},
  };
  for (const Case& c : cases) {
    useLibrary(personalLibrary);
    writeNumberedLibrary(5);
    setCounters(c.count, 9);
    writeFile("B/PERS9.LET", letterBytes({textLine("a letter no record names")}));
    writeFile("B/PERS99.LET", letterBytes({textLine("another")}));
    writeFile("A/LETTERS.FIN", c.note);
    std::vector<std::string> checked = checkDrives(program().config);
    ASSERT_EQ(checked.size(), 1u) << c.what;
    EXPECT_EQ(checked[0].find("does not fit") != std::string::npos, c.setAside) << c.what << ": " << checked[0];

    useLibrary(standardLibrary);  // a change of the other library finds the note first
    SaveRequest request;
    request.newLetter = true;
    request.title = title50(std::string("STANDARD ") + c.what);
    LetterBuffer letter;
    letter.clear();
    EXPECT_EQ(raisedCode([&] { saveLetterFiles(context(), letter, 1, request); }), 0) << c.what;
    useLibrary(personalLibrary);

    EXPECT_FALSE(exists("A/LETTERS.FIN")) << c.what;
    EXPECT_EQ(exists("A/KEPT.FIN"), c.setAside) << c.what;
    EXPECT_EQ(exists("B/PERS9.LET"), !c.finished) << c.what;
    EXPECT_TRUE(exists("B/PERS99.LET")) << c.what;
    EXPECT_EQ(listedLetters().size(), 5u) << c.what;
    EXPECT_EQ(decodeCounters(readFile("A/misclet.dat").substr(5)).letterCount, c.finished ? 5 : c.count) << c.what;
    checked = checkDrives(program().config);
    EXPECT_EQ(checked.size(), c.setAside ? 1u : 0u) << c.what;
    if (c.setAside && !checked.empty()) {
      EXPECT_NE(checked[0].find("KEPT.FIN: a deletion note that did not fit"), std::string::npos) << checked[0];
    }
    std::filesystem::remove(dir / "A" / "KEPT.FIN");
    std::filesystem::remove(dir / "B" / "PERS9.LET");
  }
}

}  // namespace

namespace {

// A damaged index may name one letter file in two records: deleting one of them leaves the
// file, which the other still lists, and that letter keeps its text.
TEST_F(LibraryTest, DeletingOneOfTwoRecordsThatShareAFileKeepsTheFile) {
  for (int kind : {standardLibrary, personalLibrary}) {
    useLibrary(kind);
    writeNumberedLibrary(3);
    const std::string stem2 = makeStem(context().letterStem, 2);
    std::string index = readFile(drive() + context().indexFileName);
    index.replace(2 * 62 + 50, 8, stem2);  // record 3 names letter 2's file too
    writeFile(drive() + context().indexFileName, index);
    const std::string file2 = drive() + context().letterStem + "2.LET";
    const std::string text2 = readFile(file2);

    ASSERT_EQ(raisedCode([&] { deleteLetterFiles(context(), ListedLetter{2, title50("LETTER 2"), stem2}); }), 0);
    ASSERT_TRUE(exists(file2)) << kind;
    EXPECT_EQ(readFile(file2), text2);
    auto listed = listedLetters();
    EXPECT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[title50("LETTER 3")], text2);
    EXPECT_FALSE(exists("A/LETTERS.FIN"));
  }
}

}  // namespace

namespace {

// A drive directory that cannot be listed to its end under the lock (an error of a shared
// drive's server) is asked name by name: no name it holds reads as missing, so a change works
// at once and an unlisted letter file (perhaps the only copy of a letter) is never taken for a
// free number and replaced.
TEST_F(LibraryTest, AChangeWhoseDriveCannotBeListedStillFindsEveryFile) {
  for (int kind : {standardLibrary, personalLibrary}) {
    for (long failing = 1; failing <= 2; ++failing) {
      std::string when = "library " + std::to_string(kind) + ", listing " + std::to_string(failing) + " fails";
      useLibrary(kind);
      writeNumberedLibrary(2);
      const std::string unlisted = drive() + context().letterStem + "3.LET";
      const std::string onlyCopy = letterBytes({textLine("the only copy of a letter")});
      writeFile(unlisted, onlyCopy);
      SaveRequest request;
      request.newLetter = true;
      request.title = title50("NEW ONE");
      LetterBuffer letter;
      letter.clear();
      letter.line(1) = textLine("new");
      listingFaults() = ListingFaults{};
      listingFaults().failAt = failing;
      listingFaults().failErrno = EIO;
      auto started = std::chrono::steady_clock::now();
      int code = raisedCode([&] { saveLetterFiles(context(), letter, 1, request); });
      listingFaults() = ListingFaults{};
      EXPECT_EQ(code, 0) << when;
      EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(2)) << when;
      EXPECT_EQ(readFile(unlisted), onlyCopy) << when;
      EXPECT_EQ(listedLetters().count(title50("NEW ONE")), 1u) << when;
      std::filesystem::remove(dir / unlisted);
    }
  }
}

}  // namespace
