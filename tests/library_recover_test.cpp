// `letters --recover`: every letter kept aside for the package (recovery and conflict files in
// the package directory, and the package's own in the user's state directory) comes back into
// the library it came from, under its title or a free "(RECOVERED)" one, and its file moves to
// recovered/. A run killed or failing at any file operation loses no letter and, run again,
// brings each back exactly once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <fstream>

#include "app/command_line.h"
#include "editor/recovery.h"
#include "library/kept_letters.h"
#include "support/command_outcome.h"
#include "support/library_builder.h"

namespace fs = std::filesystem;

namespace {

using Outcome = CommandOutcome;

class RecoverTest : public LibraryTest {
 protected:
  Outcome recover() {
    return runCaptured({"--recover"});
  }
  static LetterBuffer oneLine(const std::string& text) {
    LetterBuffer letter;
    letter.clear();
    letter.line(1) = textLine(text, paragraphMark);
    return letter;
  }
  // The first line of each letter of a library, by title.
  std::map<std::string, std::string> firstLines(int kind) {
    useLibrary(kind);
    std::map<std::string, std::string> lines;
    for (const auto& [title, bytes] : listedLetters()) lines[title] = bytes.substr(0, 73);
    return lines;
  }
  std::vector<std::string> namesIn(const fs::path& d) const {
    std::vector<std::string> names;
    if (!fs::is_directory(d)) return names;
    for (const auto& e : fs::directory_iterator(d)) names.push_back(e.path().filename());
    std::sort(names.begin(), names.end());
    return names;
  }
  std::time_t at(int seconds) const { return 1700000000 + seconds; }
};

TEST_F(RecoverTest, EachKeptLetterComesBackIntoItsLibraryUnderAFreeTitle) {
  const std::string fifty(50, 'W');
  writeLibrary({{"LETTER 1", {textLine("one")}}, {"LETTER 2", {textLine("two")}}, {fifty, {textLine("w")}}});
  const auto standardBefore = firstLines(standardLibrary);
  ASSERT_FALSE(writeRecoveryFile("Minutes", oneLine("typed minutes"), personalLibrary, at(0)).empty());
  ASSERT_FALSE(writeConflictFile("LETTER 2", oneLine("their two"), standardLibrary, at(1)).empty());
  ASSERT_FALSE(writeRecoveryFile("LETTER 2", oneLine("my two"), standardLibrary, at(2)).empty());
  ASSERT_FALSE(writeRecoveryFile(fifty, oneLine("my w"), standardLibrary, at(3)).empty());
  // Written before files named their library: it goes where its title is.
  writeFile("letters-recovered-20200101-000000.txt", "LETTER 1\n\nold form\u21B5\n");
  // Kept in the state directory: this package's comes back, another package's stays.
  fs::create_directories(stateHome / "letters");
  const fs::path ours = stateHome / "letters" / "letters-recovered-20200101-000001.txt";
  const fs::path theirs = stateHome / "letters" / "letters-recovered-20200101-000002.txt";
  std::ofstream(ours) << "NOTE\n\u27E6kept from the personal library of " << dir.string() << "\u27E7\nfrom the state\n";
  std::ofstream(theirs) << "NOTE\n\u27E6kept from the personal library of /elsewhere\u27E7\nnot ours\n";
  // No letter at all: refused, and it stays.
  writeFile("letters-conflict-20200101-000003.txt", std::string("\x7F" "ELF\0\0", 6));
  EXPECT_EQ(keptLetterFiles().size(), 7u);

  Outcome r = recover();
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_NE(r.err.find("letters-conflict-20200101-000003.txt: it holds byte 0"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("the file stays where it is"), std::string::npos) << r.err;
  EXPECT_NE(r.out.find("letters-recovered-20200101-000000.txt: brought back into the standard library as STND"),
            std::string::npos)
      << r.out;
  EXPECT_NE(r.out.find(" \"LETTER 1 (RECOVERED)\", 1 line; the file is now " +
                       (dir / "recovered" / "letters-recovered-20200101-000000.txt").string() + "\n"),
            std::string::npos)
      << r.out;

  auto standard = standardBefore;
  standard[title50("LETTER 1 (RECOVERED)")] = textLine("old form", paragraphMark);
  standard[title50("LETTER 2 (RECOVERED)")] = textLine("their two", paragraphMark);
  standard[title50("LETTER 2 (RECOVERED 2)")] = textLine("my two", paragraphMark);
  standard[title50(std::string(38, 'W') + " (RECOVERED)")] = textLine("my w", paragraphMark);
  EXPECT_EQ(firstLines(standardLibrary), standard);
  EXPECT_EQ(firstLines(personalLibrary), (std::map<std::string, std::string>{
                                             {title50("MINUTES"), textLine("typed minutes", paragraphMark)},
                                             {title50("NOTE"), textLine("from the state")}}));
  EXPECT_EQ(namesIn(dir / "recovered").size(), 6u);
  EXPECT_EQ(keptLetterFiles(), std::vector<std::string>{(dir / "letters-conflict-20200101-000003.txt").string()});
  EXPECT_TRUE(fs::exists(theirs));
  for (int kind : {standardLibrary, personalLibrary}) {
    useLibrary(kind);
    EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{});
  }

  // Again: only the refused file is left, and nothing else changes.
  auto before = snapshot();
  EXPECT_EQ(recover().status, 1);
  EXPECT_EQ(snapshot(), before);
  fs::remove(dir / "letters-conflict-20200101-000003.txt");
  Outcome none = recover();
  EXPECT_EQ(none.status, 0);
  EXPECT_EQ(none.out, "letters: no kept letters are waiting in this package\n");
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RecoverTest, OutsideAPackageItIsRefusedWithStatus2) {
  fs::remove(dir / "init.dat");
  Outcome r = recover();
  EXPECT_EQ(r.status, 2);
  EXPECT_NE(r.err.find("not a package directory"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir / "recovered"));
}

// The hints name a command that works as printed: "letters" only when that name on PATH is
// this very program, its own path otherwise.
TEST_F(RecoverTest, TheHintNamesThisProgram) {
  const std::string self = fs::canonical("/proc/self/exe").string();
  const char* oldPath = std::getenv("PATH");
  const std::string saved = oldPath ? oldPath : "";
  fs::create_directories(dir / "bin");
  fs::create_symlink(self, dir / "bin" / "letters");
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  EXPECT_EQ(recoverCommand(), "letters --recover");
  fs::create_directories(dir / "empty");
  ::setenv("PATH", (dir / "empty").c_str(), 1);
  EXPECT_EQ(recoverCommand(), self + " --recover");
  ::setenv("PATH", saved.c_str(), 1);
}

// A letter kept on another file system (a state directory on tmpfs) is copied into
// recovered/, flushed, and only then removed where it was.
TEST_F(RecoverTest, AKeptFileOnAnotherFileSystemIsCopiedAside) {
  struct stat here{}, shm{};
  if (::stat(dir.c_str(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 || here.st_dev == shm.st_dev)
    GTEST_SKIP() << "no second file system at /dev/shm";
  char base[] = "/dev/shm/letters-test-state-XXXXXX";
  ASSERT_NE(::mkdtemp(base), nullptr);
  ::setenv("XDG_STATE_HOME", base, 1);
  fs::create_directories(fs::path(base) / "letters");
  const fs::path kept = fs::path(base) / "letters" / "letters-recovered-20200101-000001.txt";
  const std::string text = "NOTE\n\u27E6kept from the personal library of " + dir.string() + "\u27E7\nfrom tmpfs\n";
  std::ofstream(kept) << text;
  Outcome r = recover();
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_FALSE(fs::exists(kept));
  EXPECT_EQ(readFile("recovered/letters-recovered-20200101-000001.txt"), text);
  EXPECT_EQ(firstLines(personalLibrary).at(title50("NOTE")), textLine("from tmpfs"));
  ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
  fs::remove_all(base);
}

// A --recover failing or killed at any file operation: every kept letter is either still
// waiting in its file or back in its library (once), and a whole run afterwards brings the
// rest back, each exactly once.
class RecoverFaultTest : public RecoverTest {
 protected:
  void prepare() {
    for (const char* d : {"A", "B", "recovered"}) fs::remove_all(dir / d);
    for (const std::string& path : keptLetterFiles()) fs::remove(path);
    makePackage();
    useLibrary(personalLibrary);
    writeNumberedLibrary(2);
    ASSERT_FALSE(writeRecoveryFile("LETTER 2", oneLine("typed into two"), personalLibrary, at(0)).empty());
    ASSERT_FALSE(writeRecoveryFile("FRESH", oneLine("a new one"), personalLibrary, at(1)).empty());
  }
  int quietRecover() {
    std::FILE* sink = std::fopen("/dev/null", "w");
    int status = recoverKeptLetters(sink, sink);
    std::fclose(sink);
    return status;
  }
  const std::map<std::string, std::string> back{{title50("LETTER 2 (RECOVERED)"), textLine("typed into two", paragraphMark)},
                                                {title50("FRESH"), textLine("a new one", paragraphMark)}};
  // Each kept letter is waiting or listed, never both lost nor listed twice; the rest as before.
  void expectNothingLost(const std::string& when) {
    auto lines = firstLines(personalLibrary);
    EXPECT_EQ(lines.count(title50("LETTER 2 (RECOVERED 2)")), 0u) << when;
    EXPECT_EQ(lines.count(title50("FRESH (RECOVERED)")), 0u) << when;
    size_t listed = 0;
    for (const auto& [title, line] : back) listed += lines.count(title);
    EXPECT_GE(listed + keptLetterFiles().size(), 2u) << when;
    EXPECT_EQ(lines.size(), 2 + listed) << when;
    EXPECT_EQ(checkLibrary(context()), std::vector<std::string>{}) << when;
  }
  void expectAllBack(const std::string& when) {
    auto expected = back;
    expected[title50("LETTER 1")] = textLine("Line of letter 1");
    expected[title50("LETTER 2")] = textLine("Line of letter 2");
    EXPECT_EQ(firstLines(personalLibrary), expected) << when;
    EXPECT_TRUE(keptLetterFiles().empty()) << when;
    EXPECT_EQ(checkDrives(program().config), std::vector<std::string>{}) << when;
  }
};

TEST_F(RecoverFaultTest, AFullDiskAtAnyWriteLosesNoLetter) {
  long failures = 0;
  for (long n = 1; n < 1000; ++n) {
    prepare();
    fileFaults() = FileFaults{};
    fileFaults().failAt = n;
    fileFaults().failErrno = ENOSPC;
    int status = quietRecover();
    fileFaults() = FileFaults{};
    std::string when = "failure at operation " + std::to_string(n);
    if (status == 0) {
      expectAllBack(when);
      break;
    }
    ++failures;
    expectNothingLost(when);
    EXPECT_EQ(quietRecover(), 0) << when;
    expectAllBack(when);
  }
  EXPECT_GT(failures, 8);
}

TEST_F(RecoverFaultTest, AKillAfterAnyFileOperationLosesNoLetter) {
  long kills = 0;
  for (long n = 1; n < 1000; ++n) {
    prepare();
    const int status = statusKilledAfter(n, [&] { return quietRecover(); });
    ASSERT_NE(status, -1);
    std::string when = "killed after operation " + std::to_string(n);
    if (WIFEXITED(status)) {
      ASSERT_EQ(WEXITSTATUS(status), 0) << when;
      expectAllBack(when);
      break;
    }
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL) << when;
    ++kills;
    expectNothingLost(when);
    EXPECT_EQ(quietRecover(), 0) << when;
    expectAllBack(when);
  }
  EXPECT_GT(kills, 8);
}

}  // namespace
