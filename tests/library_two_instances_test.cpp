// Two instances of the program on one package: every change of a library holds LETTERS.LCK
// and reads the counters and the index afresh under it, so letters that another instance
// added, moved or deleted meanwhile are neither lost nor overwritten.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <regex>
#include <thread>

#include "editor/recovery.h"
#include "library/library_files.h"
#include "library/library_lock.h"
#include "library/wastebasket.h"
#include "library/library_screens.h"
#include "platform/process/exit_notes.h"
#include "platform/files/errors.h"
#include "support/library_builder.h"
#include "support/two_at_once.h"
#include "support/recovery_files.h"
#include "support/run_binary.h"

namespace {


class TwoInstancesTest : public LibraryTest {
 protected:
  void TearDown() override {
    lockPatienceSeconds() = 10.0;
    wastebasketBound() = 500;
    LibraryTest::TearDown();
  }

  SavedLetter saveLoaded(const ListedLetter& l, const std::string& text) {
    SaveRequest request;
    request.letterRecord = l.record;
    request.loadedStem = l.fileStem;
    request.title = l.title;
    return saveLetterFiles(context(), oneLine(text), 1, request);
  }
  // Letter n of writeNumberedLibrary as the list showed it at record n.
  ListedLetter shown(int n) {
    return {n, title50("LETTER " + std::to_string(n)), makeStem(context().letterStem, n)};
  }
};

// Each of two child processes makes 100 changes of one library: new letters, saves of its
// own letters whose records the other keeps moving, and deletions. Afterwards every letter
// either of them kept is listed once with its last content, and the library is sound.
class TwoProcessesTest : public TwoInstancesTest, public ::testing::WithParamInterface<bool> {
 protected:
  // One child's changes; writes the letters it kept (title, then line) to `kept`; the child's
  // exit status.
  int makeChanges(int child, const std::string& kept) {
    if (GetParam() && child == 1) useLibrary(personalLibrary);
    std::vector<ListedLetter> mine;
    std::vector<std::string> lines;
    try {
      for (int i = 0; i < 100; ++i) {
        std::string text = "child " + std::to_string(child) + " change " + std::to_string(i);
        if (i % 4 < 2) {
          std::string title = "CHILD " + std::to_string(child) + " LETTER " + std::to_string(i);
          SavedLetter s = saveNew(title, text);
          mine.push_back({s.record, title50(title), s.fileStem});
          lines.push_back(text);
        } else if (i % 4 == 2) {
          // Its record number is from when it was saved: the other child may have moved it.
          size_t k = static_cast<size_t>(i) % mine.size();
          mine[k].record = saveLoaded(mine[k], text).record;
          lines[k] = text;
        } else {
          deleteLetterFiles(context(), mine.front());
          mine.erase(mine.begin());
          lines.erase(lines.begin());
        }
      }
    } catch (const RaisedError& e) {
      std::fprintf(stderr, "child %d: error %d at line %d\n", child, e.code, e.place);
      return 3;
    }
    std::ofstream out(kept);
    for (size_t k = 0; k < mine.size(); ++k) out << mine[k].title << '\n' << lines[k] << '\n';
    out.close();  // the child's _exit runs no destructors
    return out ? 0 : 4;
  }
};

TEST_P(TwoProcessesTest, SavingAndDeletingAtOnceLoseNothing) {
  // Their 50 deletions pass the wastebasket's bound: each trims it under the lock.
  wastebasketBound() = 20;
  const auto statuses = runTwoAtOnce([&](int c) { return makeChanges(c, (dir / ("kept-" + std::to_string(c))).string()); });
  for (int status : statuses) ASSERT_TRUE(exitedCleanly(status)) << "status " << status;

  std::map<std::string, std::string> expected[3];  // by library kind
  for (int c = 0; c < 2; ++c) {
    std::ifstream in(dir / ("kept-" + std::to_string(c)));
    int kind = GetParam() && c == 1 ? personalLibrary : standardLibrary;
    for (std::string title, line; std::getline(in, title) && std::getline(in, line);)
      expected[kind][title] = textLine(line);
  }
  for (int kind : {standardLibrary, personalLibrary}) {
    useLibrary(kind);
    EXPECT_EQ(listedLetters(), expected[kind]) << context().libraryTitle;
    EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{});
  }
  EXPECT_EQ(expected[standardLibrary].size() + expected[personalLibrary].size(), 50u);
  // Trimmed to its bound exactly, with every file whole and no temporary left.
  size_t kept = 0;
  for (const auto& e : std::filesystem::directory_iterator(dir / "deleted")) {
    ++kept;
    const std::regex whole("CHILD [01] LETTER [0-9]+\n\u27E6kept from the (standard|personal) library of [^\n]*\u27E7\n"
                           "child [01] change [0-9]+\n");
    EXPECT_TRUE(std::regex_match(readFile("deleted/" + e.path().filename().string()), whole)) << e.path();
    EXPECT_FALSE(e.path().filename().string().starts_with(".")) << e.path();
  }
  EXPECT_EQ(kept, 20u);
  EXPECT_EQ(checkCountersFile(), std::vector<std::string>{});
  EXPECT_EQ(checkDrives(program().config), std::vector<std::string>{});
}

INSTANTIATE_TEST_SUITE_P(Libraries, TwoProcessesTest, ::testing::Bool(),
                         [](const ::testing::TestParamInfo<bool>& info) {
                           return std::string(info.param ? "OnePerLibrary" : "SameLibrary");
                         });

// What another instance did between this one's reading and its change, done here in between.
TEST_F(TwoInstancesTest, AChangeFindsItsLetterAsTheLibraryIsNow) {
  struct Case {
    const char* what;
    std::function<void()> meanwhile;
    std::function<void()> change;
    int code;
    std::map<std::string, std::string> afterwards;  // title -> first line, when code is 0
  };
  auto line = [](int n) { return textLine("Line of letter " + std::to_string(n)); };
  const Case cases[] = {
      {"deleting a letter that moved up",
       [&] { deleteLetterFiles(context(), shown(1)); },
       [&] { deleteLetterFiles(context(), shown(3)); },
       0, {{title50("LETTER 2"), line(2)}}},
      {"deleting a letter already deleted",
       [&] { deleteLetterFiles(context(), shown(2)); },
       [&] { deleteLetterFiles(context(), shown(2)); }, errFileNotFound, {}},
      {"deleting when its number went to a new letter",
       [&] {
         for (int n : {1, 2, 3}) deleteLetterFiles(context(), shown(n));
         saveNew("SOMEONE ELSE'S", "theirs");
       },
       [&] { deleteLetterFiles(context(), shown(1)); }, errFileNotFound, {}},
      {"saving a letter that moved up",
       [&] { deleteLetterFiles(context(), shown(1)); },
       [&] { EXPECT_EQ(saveLoaded(shown(3), "changed").record, 2); },
       0, {{title50("LETTER 2"), line(2)}, {title50("LETTER 3"), textLine("changed")}}},
      {"saving a letter deleted meanwhile",
       [&] { deleteLetterFiles(context(), shown(2)); },
       [&] { saveLoaded(shown(2), "changed"); }, errFileNotFound, {}},
      {"a new letter under a title given meanwhile",
       [&] { saveNew("NEW", "theirs"); },
       [&] { saveNew("NEW", "mine"); }, errFileNotFound, {}},
      {"a new letter after letters added meanwhile",
       [&] { saveNew("THEIRS", "theirs"); },
       [&] { EXPECT_EQ(saveNew("MINE", "mine").fileStem, makeStem("STND", 5)); },
       0, {{title50("LETTER 1"), line(1)}, {title50("LETTER 2"), line(2)},
           {title50("LETTER 3"), line(3)}, {title50("THEIRS"), textLine("theirs")},
           {title50("MINE"), textLine("mine")}}},
  };
  for (const Case& c : cases) {
    writeNumberedLibrary(3);
    c.meanwhile();
    auto before = snapshot();
    EXPECT_EQ(raisedCode(c.change), c.code) << c.what;
    if (c.code != 0) {
      EXPECT_EQ(snapshot(), before) << c.what;
    } else {
      std::map<std::string, std::string> firstLines;
      for (const auto& [title, bytes] : listedLetters()) firstLines[title] = bytes.substr(0, 73);
      EXPECT_EQ(firstLines, c.afterwards) << c.what;
    }
    EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{}) << c.what;
    for (const auto& e : std::filesystem::directory_iterator(dir / "A"))
      if (e.path().extension() == ".LET" && e.path().filename() != "STANDARD.LET")
        std::filesystem::remove(e.path());
  }
}

// Two processes load the same letter; one saves, then the other: the second save asks, and on
// Enter keeps the first one's version in a conflict file before it replaces it, so both are on
// disk. A letter that nobody else saved meanwhile is saved without one.
TEST_F(TwoInstancesTest, TwoProcessesSavingOneLetterKeepBothVersions) {
  writeNumberedLibrary(3);
  auto editAndSave = [this](int loaded, int save, const std::string& text) {
    Program& p = program();
    p.list.pageTop = 1;
    p.list.selectedRow = 7;
    openSelectedLetter();
    char byte = 'l';
    if (::write(loaded, &byte, 1) != 1) _exit(5);
    if (::read(save, &byte, 1) != 1) _exit(6);
    p.letter.line(1) = textLine(text);
    type({keyEnter});  // the answer to the question the second save asks
    try {
      saveAndExit();
    } catch (const RaisedError& e) {
      _exit(3);
    }
    // What the user is told at the end: whether another version was kept, and where.
    std::ofstream notes(dir / ("notes-" + text));
    for (const std::string& note : exitNotes()) notes << note << '\n';
    notes.close();
    _exit(0);
  };
  int loaded[2], save[2][2];
  ASSERT_EQ(::pipe(loaded), 0);
  pid_t children[2];
  const std::string texts[2] = {"first user's words", "second user's words"};
  std::fflush(nullptr);
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(::pipe(save[c]), 0);
    children[c] = ::fork();
    ASSERT_GE(children[c], 0);
    if (children[c] == 0) editAndSave(loaded[1], save[c][0], texts[c]);
  }
  char byte;
  for (int c = 0; c < 2; ++c) ASSERT_EQ(::read(loaded[0], &byte, 1), 1);  // both have loaded it
  for (int c = 0; c < 2; ++c) {
    ASSERT_EQ(::write(save[c][1], "s", 1), 1);
    int status = 0;
    ASSERT_EQ(::waitpid(children[c], &status, 0), children[c]);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child " << c << " status " << status;
    ::close(save[c][0]);
    ::close(save[c][1]);
  }
  ::close(loaded[0]);
  ::close(loaded[1]);

  EXPECT_EQ(readFile("A/STND2.LET"), letterBytes({textLine(texts[1])}));
  std::vector<std::string> conflicts;
  for (const auto& e : std::filesystem::directory_iterator(dir))
    if (e.path().filename().string().starts_with("letters-conflict-")) conflicts.push_back(e.path().string());
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(readFile(std::filesystem::path(conflicts[0]).filename()),
            "LETTER 2\n\u27E6kept from the standard library of " + dir.string() + "\u27E7\n" + texts[0] + "\n");
  EXPECT_EQ(readFile("notes-" + texts[0]), "");
  EXPECT_EQ(readFile("notes-" + texts[1]),
            "\"LETTER 2\" was saved by another user while you edited it; their version is in " + conflicts[0] +
                "\nbring it back as a letter of its own with: " + recoverCommand() + "\n");
  EXPECT_TRUE(recoveryFiles(dir).empty());
  EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{});
}

TEST_F(TwoInstancesTest, ALockHeldTooLongGivesUpWith72AndChangesNothing) {
  writeNumberedLibrary(2);
  saveNew("THIRD", "3");  // the lock file is there now
  int other = ::open((dir / "A" / "LETTERS.LCK").c_str(), O_RDONLY);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  lockPatienceSeconds() = 0.3;
  auto before = snapshot();
  const std::pair<const char*, std::function<void()>> changes[] = {
      {"new letter", [&] { saveNew("FOURTH", "4"); }},
      {"loaded letter", [&] { saveLoaded(shown(2), "2"); }},
      {"deletion", [&] { deleteLetterFiles(context(), shown(1)); }},
  };
  for (const auto& [what, change] : changes) {
    auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(raisedCode(change), errMediaError) << what;
    double waited = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(waited, 0.3) << what;
    EXPECT_LT(waited, 3.0) << what;
    EXPECT_EQ(snapshot(), before) << what;
  }
  ::close(other);  // the other instance is done: the change goes through at once
  saveNew("FOURTH", "4");
  EXPECT_EQ(listedLetters().size(), 4u);
}

TEST_F(TwoInstancesTest, TheLockFileIsOnTheProgramDriveEmptyAndNeverALink) {
  useLibrary(personalLibrary);
  saveNew("PERSONAL", "p");
  struct stat st{};
  ASSERT_EQ(::lstat((dir / "A" / "LETTERS.LCK").c_str(), &st), 0);
  EXPECT_TRUE(S_ISREG(st.st_mode));
  EXPECT_EQ(st.st_size, 0);
  EXPECT_EQ(st.st_mode & 0777 & ~0644u, 0u);  // 0644, less what the umask takes
  EXPECT_EQ(st.st_mode & 0600u, 0600u);
  EXPECT_FALSE(std::filesystem::exists(dir / "B" / "LETTERS.LCK"));
  deleteLetterFiles(context(), 1);
  EXPECT_TRUE(std::filesystem::exists(dir / "A" / "LETTERS.LCK"));  // never deleted

  // A lock file planted as a link to somewhere else is not followed, nor created there.
  std::filesystem::remove(dir / "A" / "LETTERS.LCK");
  std::filesystem::create_symlink(dir / "elsewhere", dir / "A" / "LETTERS.LCK");
  EXPECT_EQ(raisedCode([&] { saveNew("LINKED", "l"); }), errFileNotFound);
  EXPECT_FALSE(std::filesystem::exists(dir / "elsewhere"));
  EXPECT_EQ(libraryLetterCount(context()), 0);
}

// --export (and --list) read the library under the shared lock and write to standard output
// after it: a reader that takes nothing from the pipe keeps no other user's save waiting.
TEST_F(TwoInstancesTest, AStalledReaderOfAnExportKeepsNoSaveWaiting) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  std::vector<TestLetter> letters;
  for (int i = 1; i <= 40; ++i) {
    std::vector<std::string> lines;
    for (int l = 1; l <= 150; ++l) lines.push_back(textLine("Letter " + std::to_string(i) + " line " + std::to_string(l)));
    letters.push_back({"LETTER " + std::to_string(i), lines});
  }
  writeLibrary(letters);  // some 400 kB of text: far more than a pipe holds
  saveNew("THE LOCK FILE IS THERE", "x");
  lockPatienceSeconds() = 2.0;
  for (const char* mode : {"--export"}) {
    int pipeFds[2];
    ASSERT_EQ(::pipe(pipeFds), 0);
    std::fflush(nullptr);
    pid_t child = ::fork();
    if (child == 0) {
      ::dup2(pipeFds[1], 1);
      ::close(pipeFds[0]);
      ::close(pipeFds[1]);
      ::execl(lettersBinary(), lettersBinary(), mode, "standard", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::this_thread::sleep_for(std::chrono::milliseconds(400));  // the pipe is full by now
    EXPECT_EQ(raisedCode([&] { saveNew(std::string("SAVED DURING ") + mode, "s"); }), 0) << mode;
    char buffer[65536];
    while (::read(pipeFds[0], buffer, sizeof buffer) > 0) {
    }
    ::close(pipeFds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
  }
}

}  // namespace
