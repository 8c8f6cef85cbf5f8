// F8 on a letter another user saved since it was opened: the editor asks first; Esc goes back
// to the letter with nothing written, Enter saves and keeps their version in a conflict file,
// which the list then names. The compare is made under the library's lock, and the question
// waits with no lock held and no file open.
#include <dirent.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <algorithm>
#include <ctime>
#include <filesystem>

#include "editor/editor.h"
#include "editor/recovery.h"
#include "library/letter_list.h"
#include "library/library_files.h"
#include "library/library_lock.h"
#include "library/library_screens.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"
#include "support/library_builder.h"

namespace fs = std::filesystem;

namespace {

int openDescriptors() {
  int n = 0;
  DIR* d = ::opendir("/proc/self/fd");
  while (dirent* e = ::readdir(d))
    if (e->d_name[0] != '.') ++n;
  ::closedir(d);
  return n - 1;  // the directory stream itself
}

// Another process could take the library's lock right now.
bool lockFree(const fs::path& lockFile) {
  int fd = ::open(lockFile.c_str(), O_RDONLY);
  if (fd < 0) return true;
  bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
  ::close(fd);
  return free;
}

std::vector<std::string> conflictFiles(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("letters-conflict-")) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

class SaveQuestionTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeNumberedLibrary(2);
    Program& p = program();
    p.list.pageTop = 1;
    p.list.selectedRow = 7;
    openSelectedLetter();
    p.letter.line(1) = textLine("my words");
  }
  void TearDown() override {
    device().onWait = nullptr;
    device().onPause = nullptr;
    lockPatienceSeconds() = 10.0;
    LibraryTest::TearDown();
  }
  // Another instance saves letter 2 with this first line.
  void theySave(const std::string& text) {
    SaveRequest request;
    request.letterRecord = 2;
    request.loadedStem = makeStem("STND", 2);
    request.title = title50("LETTER 2");
    LetterBuffer letter;
    letter.clear();
    letter.line(1) = textLine(text);
    saveLetterFiles(context(), letter, 1, request);
  }
  std::string rows(int from, int to) const {
    std::string s;
    for (int r = from; r <= to; ++r) s += row(r) + "\n";
    return s;
  }
  bool asking() const { return row(20).find("Another user has saved this letter") != std::string::npos; }

  // Runs the editor until its script ends; true when it left (F8 saved).
  bool runEditor(std::initializer_list<Key> keys) {
    type(keys);
    try {
      return enterEditor() == Next::LetterList;
    } catch (const ScriptEnded&) {
      return false;
    }
  }
};

TEST_F(SaveQuestionTest, EscGoesBackToTheLetterAndEnterKeepsTheirVersion) {
  theySave("their words");
  const std::string legend = [&] {
    type({});
    try {
      enterEditor();
    } catch (const ScriptEnded&) {
    }
    return rows(20, 25);
  }();
  const int descriptorsInEditor = openDescriptors();
  int questions = 0;
  device().onWait = [&](Wait kind) {
    if (kind != Wait::Key || !asking()) return;
    ++questions;
    EXPECT_TRUE(lockFree(dir / "A" / "LETTERS.LCK"));
    EXPECT_EQ(openDescriptors(), descriptorsInEditor);
  };

  // F8 asks; a key other than Enter and Esc beeps; Esc goes back with nothing written.
  int beepsBefore = beeps();
  EXPECT_FALSE(runEditor({keyF8, 'y', keyEsc}));
  EXPECT_EQ(questions, 2);  // the key waits of the question: before 'y' and before Esc
  EXPECT_EQ(beeps() - beepsBefore, 1);
  EXPECT_EQ(rows(20, 25), legend);
  EXPECT_EQ(row(3, 5, 8), "my words");
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("their words")}));
  EXPECT_TRUE(conflictFiles(dir).empty());

  // The question, cell for cell where it differs from the Esc warning's pattern.
  device().onWait = [&](Wait kind) {
    if (kind != Wait::Key || !asking()) return;
    ++questions;
    const std::string keep = "  and keep theirs in " + conflictFileName(std::time(nullptr), 0) + ", press ";
    EXPECT_EQ(row(20, 4, 74), "   Another user has saved this letter since you opened it. To save yours  ");
    EXPECT_EQ(row(21, 4, 74), keep + " Enter . ");
    const int enter = 4 + static_cast<int>(keep.size());
    EXPECT_EQ(cell(21, enter).attr, attr(3, 0));  // " Enter " in the reversed highlight pair
    EXPECT_EQ(cell(21, enter - 1).attr, attr(0, 3));
    EXPECT_EQ(cell(21, enter + 7).attr, attr(0, 3));
    EXPECT_EQ(row(23, 14, 54), " To go back to the letter without saving press  Esc . ");
    EXPECT_EQ(cell(23, 61).attr, attr(3, 0));
    EXPECT_EQ(row(25), std::string(80, ' '));  // nothing is being saved while it asks
  };
  EXPECT_TRUE(runEditor({keyF8, keyEnter}));
  EXPECT_EQ(questions, 3);
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("my words")}));
  std::vector<std::string> kept = conflictFiles(dir);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(readFile(kept[0]), "LETTER 2\n\u27E6kept from the standard library of " + dir.string() +
                                   "\u27E7\ntheir words\n");

  // The list says where their version is, in the highlight pair for the pause, then erases it.
  std::string said;
  device().onPause = [&] {
    said = row(24);
    EXPECT_EQ(cell(24, 10).attr, attr(0, 3));
  };
  type({});
  EXPECT_THROW(showLetterList(), ScriptEnded);
  const std::string note = " ANOTHER USER'S VERSION IS KEPT IN " + kept[0] + " ";
  EXPECT_EQ(said, std::string((78 - note.size()) / 2, ' ') + note +
                      std::string(80 - (78 - note.size()) / 2 - note.size(), ' '));
  EXPECT_EQ(row(24), std::string(80, ' '));
  // Said once: the next showing of the list is as it always was.
  said.clear();
  EXPECT_THROW(showLetterList(), ScriptEnded);
  EXPECT_EQ(said, "");
}

// A place outside the package directory is named whole: on row 25 when it does not fit beside
// the words, kept by its end when it is longer than the row.
TEST_F(SaveQuestionTest, TheListNamesAPlaceElsewhereOnTwoRows) {
  struct Case {
    std::string path;
    std::string row25;
  };
  const std::string state = "/home/someone/.local/state/letters/letters-conflict-20270101-101010.txt";
  const std::string deep = "/" + std::string(90, 'd') + "/letters-conflict-20270101-101010.txt";
  const Case cases[] = {
      {state, " " + state + " "},
      {deep, " ..." + deep.substr(deep.size() - 73) + " "},
  };
  for (const Case& c : cases) {
    std::string said24, said25;
    device().onPause = [&] {
      said24 = row(24);
      said25 = row(25);
    };
    tellTheirVersionOnList(c.path);
    type({});
    EXPECT_THROW(showLetterList(), ScriptEnded);
    EXPECT_NE(said24.find(" ANOTHER USER'S VERSION IS KEPT IN "), std::string::npos) << said24;
    EXPECT_LE(c.row25.size(), 78u);
    EXPECT_EQ(said25.substr((78 - c.row25.size()) / 2, c.row25.size()), c.row25) << said25;
    EXPECT_EQ(row(25), std::string(80, ' '));
  }
}

// Their version changes once more while the question waits: Enter saves nothing yet and the
// question comes again, about the version now on disk, which is the one kept.
TEST_F(SaveQuestionTest, AVersionThatChangedOnceMoreIsAskedAboutAgain) {
  theySave("their words");
  int questions = 0;
  device().onWait = [&](Wait kind) {
    if (kind != Wait::Key || !asking()) return;
    if (++questions == 1) theySave("their second words");
  };
  EXPECT_TRUE(runEditor({keyF8, keyEnter, keyEnter}));
  EXPECT_EQ(questions, 2);
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("my words")}));
  std::vector<std::string> kept = conflictFiles(dir);
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_NE(readFile(kept[0]).find("their second words"), std::string::npos);
}

// The compare is made under the lock: while another instance holds it, F8 waits for it and
// gives up with 72 rather than asking about a file that may be half replaced.
TEST_F(SaveQuestionTest, TheCompareWaitsForTheLock) {
  theySave("their words");
  int other = ::open((dir / "A" / "LETTERS.LCK").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  lockPatienceSeconds() = 0.2;
  bool asked = false;
  device().onWait = [&](Wait kind) { asked = asked || (kind == Wait::Key && asking()); };
  EXPECT_EQ(raisedCode([] { saveAndExit(); }), errMediaError);
  EXPECT_FALSE(asked);
  ::close(other);
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("their words")}));
}

}  // namespace

namespace {
// A line end pasted at the question is no Enter: nothing is saved over their version.
TEST_F(SaveQuestionTest, APasteAnswersNothing) {
  theySave("their words");
  EXPECT_FALSE(runEditor({keyF8, keyPasteStart, 'x', '\r', keyPasteEnd}));
  EXPECT_TRUE(asking());
  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine("their words")}));
  EXPECT_TRUE(conflictFiles(dir).empty());
}
}  // namespace
