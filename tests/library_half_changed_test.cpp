// Packages that another program of the package left half-changed, stopped between two steps of
// its deletion or its save, through the real program: a deletion that deleted the index and
// did not yet give FI2.LET its name keeps every title (the list, a change and --check all take
// FI2.LET for the index), and a letter whose save deleted its file and did not write it anew can
// be deleted from the list.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "library/stranded_index.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

class HalfChangedPackage : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeNumberedLibrary(3);
  }

  // A deletion of record r in that program's order, stopped just before its last step: the
  // letter file deleted, the index copied without record r into FI2.LET, the count lowered,
  // the index deleted; FI2.LET is not yet renamed.
  void deletionStoppedBeforeRename(int r) {
    const std::string index = readFile(drive() + context().indexFileName);
    const int n = static_cast<int>(index.size() / 62);
    IndexRecord gone = decodeIndexRecord(index.substr(static_cast<size_t>(r - 1) * 62, 62));
    fs::remove(dir / drive() / (gone.fileStem.substr(0, gone.fileStem.find(' ')) + ".LET"));
    std::string copy;
    for (int i = 1; i <= n; ++i)
      if (i != r) copy += index.substr(static_cast<size_t>(i - 1) * 62, 62);
    writeFile(drive() + "FI2.LET", copy);
    setCounters(n - 1, n);
    fs::remove(dir / drive() / context().indexFileName);
  }

  std::vector<std::string> titlesListedByTheProgram() {
    BinaryRun listed = runLettersBinary({"--list", "standard"});
    EXPECT_EQ(listed.status, 0) << listed.err;
    std::vector<std::string> titles;
    for (const std::string& line : outputLines(listed.out)) titles.push_back(line.substr(0, line.rfind('\t')));
    return titles;
  }

  std::string indexBytesOf(const std::vector<int>& numbers) {
    std::string bytes;
    for (int i : numbers) {
      IndexRecord r;
      r.title = title50("LETTER " + std::to_string(i));
      r.fileStem = makeStem(context().letterStem, i);
      bytes += encodeIndexRecord(r);
    }
    return bytes;
  }
};

TEST_F(HalfChangedPackage, AnIndexLeftAsFI2IsTheListForCheckListAndTheLetterList) {
  SKIP_WITHOUT_E2E();
  deletionStoppedBeforeRename(2);
  const auto before = snapshot();

  BinaryRun checked = runLettersBinary({"--check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "STANDARD FORMS/LETTERS: A:STANDARD.LET is missing and A:FI2.LET holds its list (a deletion "
            "stopped before its last step): the next run that opens the library puts A:FI2.LET in its "
            "place\n2 standard and 0 personal letters: 1 problem, one a line above\n");
  // Listing reads FI2.LET in the index's place and changes nothing.
  EXPECT_EQ(titlesListedByTheProgram(),
            (std::vector<std::string>{"standard\tSTND1\tLETTER 1", "standard\tSTND3\tLETTER 3"}));
  EXPECT_EQ(snapshot(), before);

  // The letter list puts it in place, under the lock, before it reads the library.
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("LETTER 3"));
  EXPECT_FALSE(exists("A/FI2.LET"));
  EXPECT_EQ(readFile("A/STANDARD.LET"), indexBytesOf({1, 3}));
  EXPECT_EQ(runLettersBinary({"--check"}).out, "2 standard and 0 personal letters: no problems\n");
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForExit().has_value());
}

TEST_F(HalfChangedPackage, AChangeTakesAnIndexLeftAsFI2ForTheListNotForALeftover) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  deletionStoppedBeforeRename(1);
  writeFile("new.txt", "NEW LETTER\n\nIts text\u21B5\n");
  BinaryRun imported = runLettersBinary({"--import", "new.txt", "--to", "standard"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(imported.out, "new.txt: imported into the standard library as STND4 \"NEW LETTER\", 1 line (title from the file's first line)\n");
  EXPECT_EQ(titlesListedByTheProgram(), (std::vector<std::string>{"standard\tSTND2\tLETTER 2",
                                                                  "standard\tSTND3\tLETTER 3",
                                                                  "standard\tSTND4\tNEW LETTER"}));
  EXPECT_FALSE(exists("A/FI2.LET"));
  EXPECT_EQ(runLettersBinary({"--check"}).out, "3 standard and 0 personal letters: no problems\n");

  // A FI2.LET beside an index that is there is a leftover, as before: the next change removes it.
  writeFile("A/FI2.LET", indexBytesOf({2}));
  EXPECT_NE(runLettersBinary({"--check"}).out.find("A:FI2.LET is left from an interrupted save or deletion"),
            std::string::npos);
  // So is one that is not whole index records, also when the index is missing.
  writeFile("A/FI2.LET", "part of a record");
  fs::remove(dir / "A/STANDARD.LET");
  BinaryRun part = runLettersBinary({"--check"});
  EXPECT_NE(part.out.find("A:FI2.LET is left from an interrupted"), std::string::npos) << part.out;
  EXPECT_NE(part.out.find("A:STANDARD.LET is missing, yet"), std::string::npos) << part.out;
}

// Both libraries on one drive, both indexes missing: FI2.LET is the index of the library whose
// count is its number of records, and of neither when the counts do not decide.
TEST_F(HalfChangedPackage, OnADriveBothLibrariesShareTheCountsSayWhoseIndexFI2Is) {
  PackageSettings oneDrive;
  oneDrive.dataDrive = 'A';
  makePackage(oneDrive);
  program().config.dataDrive = 'A';
  const LibraryContext standard = libraryContextFor(standardLibrary, program().config);
  const LibraryContext personal = libraryContextFor(personalLibrary, program().config);
  writeFile("A/FI2.LET", indexBytesOf({1, 3}));
  fs::remove(dir / "A/STANDARD.LET");
  struct Case {
    int standardCount, personalCount;
    bool standardsIndex, personalsIndex;
  };
  const Case cases[] = {{2, 0, true, false}, {2, 5, true, false}, {5, 2, false, true}, {2, 2, false, false},
                        {4, 5, false, false}};
  for (const Case& c : cases) {
    useLibrary(standardLibrary);
    setCounters(c.standardCount, 3);
    useLibrary(personalLibrary);
    setCounters(c.personalCount, 5);
    EXPECT_EQ(strandedIndexPath(standard), c.standardsIndex ? "A:FI2.LET" : "") << c.standardCount << " " << c.personalCount;
    EXPECT_EQ(strandedIndexPath(personal), c.personalsIndex ? "A:FI2.LET" : "") << c.standardCount << " " << c.personalCount;
  }
}

TEST_F(HalfChangedPackage, ALetterWhoseSaveStoppedAfterDeletingItsFileCanBeDeleted) {
  SKIP_WITHOUT_E2E();
  // That program's save deletes the letter file first and then writes it anew; it stopped
  // between the two.
  fs::remove(dir / "A/STND2.LET");
  BinaryRun checked = runLettersBinary({"--check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_NE(checked.out.find("A:STND2.LET is missing: restore it from a backup, or delete the letter"),
            std::string::npos)
      << checked.out;

  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("LETTER 2"));
  run.keys({"Down", "F10"});
  ASSERT_TRUE(run.waitForText("Press Y or N and Enter."));
  run.keys({"y", "Enter"});
  ASSERT_TRUE(run.waitForTextGone("LETTER 2"));
  ASSERT_TRUE(run.waitForText("LETTER 3"));
  EXPECT_EQ(readFile("A/STANDARD.LET"), indexBytesOf({1, 3}));
  EXPECT_EQ(readFile("A/misclet.dat").substr(0, 5), countersBytes(2, 3));
  EXPECT_EQ(readFile("A/STND1.LET"), letterBytes({textLine("Line of letter 1")}));
  EXPECT_EQ(readFile("A/STND3.LET"), letterBytes({textLine("Line of letter 3")}));
  EXPECT_FALSE(exists("A/STND2.LET"));
  EXPECT_EQ(runLettersBinary({"--check"}).out, "2 standard and 0 personal letters: no problems\n");
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_TRUE(run.waitForExit().has_value());
}

}  // namespace
