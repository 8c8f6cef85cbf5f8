// What the real program's command-line modes tell: a library that cannot be read is named with
// a status of its own (a backup never saves nothing in silence), control characters in names
// reach the terminal escaped, and an export removes what a killed export left in its directory.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "support/library_builder.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

// Every test starts from two freshly written libraries: STND1 and STND2 in the standard one and
// PERS1 in the personal one. The expected listings, exports and the next free stem, STND3, all
// depend on that state.
class CommandLineOutput : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // GTEST_SKIP returns from SetUp, so without a binary no library is written and the test body
    // does not run.
    if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
    writeLibraries();
  }
  // Two letters in the standard library, one in the personal library, on drives A and B.
  void writeLibraries() {
    // Both drives are removed whole because this runs again after each damage, which may have left
    // a directory where a file belongs.
    fs::remove_all(dir / "A");
    fs::remove_all(dir / "B");
    makePackage();
    writeNumberedLibrary(2);
    // The library chosen last is the one written to, so the personal library is selected just for
    // its letter. The standard one is put back so that the next call numbers its two letters
    // there.
    useLibrary(personalLibrary);
    writeLibrary({{"PERSONAL NOTE", {textLine("Note", paragraphMark)}}});
    useLibrary(standardLibrary);
  }
};

// Tells whether output could still steer a terminal. Newline and tab pass, since the listings and
// messages use them themselves.
bool holdsControlBytes(const std::string& s) {
  // The bytes are taken as unsigned because a signed char would make every UTF-8 byte from 128 up
  // negative, and so less than 32.
  for (unsigned char c : s)
    if ((c < 32 && c != '\n' && c != '\t') || c == 127) return true;
  // C2 9B is U+009B in UTF-8, the one-character form of ESC [. Both its bytes are above 127, so
  // the loop does not catch it.
  return s.find("\xC2\x9B") != std::string::npos;
}

// Each damage is met by --list and by --export. Both must end with status 3 and the same messages,
// while --list still prints the library that can be read.
TEST_F(CommandLineOutput, ALibraryThatCannotBeReadIsNamedWithItsOwnStatus) {
  const std::string standardLines = "standard\tSTND1\tLETTER 1\t1\nstandard\tSTND2\tLETTER 2\t1\n";
  const std::string personalLines = "personal\tPERS1\tPERSONAL NOTE\t1\n";
  struct Case {
    const char* what;
    std::function<void()> damage;
    std::string listed;  // what --list still prints
    std::vector<std::string> messages;
  };
  const Case cases[] = {
      {"the data drive is missing", [&] { fs::remove_all(dir / "B"); }, standardLines,
       {"letters: the personal library cannot be read: its drive B: is missing (there is no directory B "
        "in the package directory)"}},
      {"the index is a directory",
       [&] {
         // The file goes first, since a directory cannot be made under a name that a file holds.
         fs::remove(dir / "A/STANDARD.LET");
         fs::create_directory(dir / "A/STANDARD.LET");
       },
       personalLines, {"letters: the standard library cannot be read: A/STANDARD.LET is a directory, not a file"}},
      {"the index is missing while letters are counted", [&] { fs::remove(dir / "A/STANDARD.LET"); }, personalLines,
       {"letters: the standard library cannot be read: A/STANDARD.LET is missing, yet A/misclet.dat counts 2 "
        "letters"}},
      {"the counters are a directory",
       [&] {
         // Both libraries depend on this one file, so its loss gives two messages and an empty
         // listing, where the other cases give one message and keep one library.
         fs::remove(dir / "A/misclet.dat");
         fs::create_directory(dir / "A/misclet.dat");
       },
       "",
       {"letters: the standard library cannot be read: A/misclet.dat is a directory, not a file",
        "letters: the personal library cannot be read: A/misclet.dat is a directory, not a file"}},
  };
  for (const Case& c : cases) {
    // Damage stays on disk, so each case rebuilds the libraries before doing its own.
    writeLibraries();
    c.damage();
    BinaryRun listed = runLettersBinary({"--list"});
    EXPECT_EQ(listed.status, 3) << c.what;
    EXPECT_EQ(listed.out, c.listed) << c.what;
    EXPECT_EQ(outputLines(listed.err), c.messages) << c.what;

    BinaryRun exported = runLettersBinary({"--export", "-o", "backup"});
    EXPECT_EQ(exported.status, 3) << c.what;
    EXPECT_EQ(outputLines(exported.err), c.messages) << c.what;
    // The next case must not find a directory left by this export.
    fs::remove_all(dir / "backup");
  }
}

TEST_F(CommandLineOutput, ControlCharactersInNamesAreShownEscaped) {
  fs::create_directory(dir / "in");
  // Printed raw, this name would set the terminal's title (ESC ]0; up to the BEL) and then clear
  // the screen (ESC [2J).
  const std::string hostile = "in/\x1B]0;owned\x07\x1B[2J.txt";
  writeFile(hostile, "FROM A HOSTILE NAME\n\ntext\u21B5\n");
  BinaryRun imported = runLettersBinary({"--import", hostile, "--to", "standard"});
  EXPECT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out,
            "in/\\x1B]0;owned\\x07\\x1B[2J.txt: imported into the standard library as STND3 \"FROM A HOSTILE "
            "NAME\", 1 line (title from the file's first line)\n");

  // A refused file, a name that is no UTF-8, a C1 control character and a selector that matches
  // nothing: each said, and nothing raw.
  const std::string refused = "in/bad\xC2\x9B" "31m\xFF\x0A.txt";
  writeFile(refused, "T\n\nbell \a\n");
  BinaryRun refusal = runLettersBinary({"--import", refused, "--to", "standard"});
  EXPECT_EQ(refusal.status, 1);
  EXPECT_EQ(refusal.err,
            "letters: in/bad\\u009B31m\\xFF\\x0A.txt: line 3, column 6: the control character U+0007 is not in "
            "the PC character set (code page 437) and has no plain equivalent\n");
  BinaryRun selector = runLettersBinary({"--export", "\x1B[2Jgone"});
  EXPECT_EQ(selector.status, 1);
  EXPECT_EQ(selector.err, "letters: no letter has the title or stem \"\\x1B[2Jgone\"\n");
  // The listing now includes the imported letter.
  BinaryRun listed = runLettersBinary({"--list", "standard"});
  EXPECT_EQ(listed.status, 0);

  // --check names the drives init.dat gives, whatever bytes they are.
  std::string init = readFile("init.dat");
  // This comes last because the package then names a drive that has no directory, and the runs
  // before it need a whole package.
  init[2] = '\x1B';
  writeFile("init.dat", init);
  BinaryRun checked = runLettersBinary({"--check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("drive \\x1B: is missing"), std::string::npos) << checked.out;

  for (const BinaryRun& r : {imported, refusal, selector, listed, checked}) {
    EXPECT_FALSE(holdsControlBytes(r.out)) << r.out;
    EXPECT_FALSE(holdsControlBytes(r.err)) << r.err;
  }
}

TEST_F(CommandLineOutput, AnExportRemovesWhatAKilledExportLeftInItsDirectory) {
  std::fflush(nullptr);
  // The child ends at once and is waited for, which yields the number of a process that is gone.
  // Before the wait it would remain as a zombie, and its number would still be in use.
  pid_t gone = ::fork();
  ASSERT_GE(gone, 0);
  if (gone == 0) ::_exit(0);
  ASSERT_EQ(::waitpid(gone, nullptr, 0), gone);
  fs::create_directory(dir / "backup");
  const std::string dead = "backup/STND1.txt.tmp-" + std::to_string(gone);
  // The test's own process number, which stays alive throughout the export.
  const std::string running = "backup/STND2.txt.tmp-" + std::to_string(::getpid());
  // This differs from the first name only in its stem, so a dead process number alone is not
  // enough for removal.
  const std::string notOurs = "backup/notes.txt.tmp-" + std::to_string(gone);
  for (const std::string& name : {dead, running, notOurs}) writeFile(name, "part of a letter");

  BinaryRun exported = runLettersBinary({"--export", "standard", "-o", "backup"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_FALSE(exists(dead));
  EXPECT_TRUE(exists(running));  // another export, still at work
  EXPECT_TRUE(exists(notOurs));  // no letter's name
  EXPECT_EQ(readFile("backup/STND1.txt"), "LETTER 1\n\nLine of letter 1\n");
  // The other process's unfinished file does not keep this letter from being exported.
  EXPECT_TRUE(exists("backup/STND2.txt"));
}

}  // namespace
