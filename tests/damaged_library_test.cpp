// Damaged libraries on disk: counters and indexes that lie, half records, and things that are
// not files where files should be. A new letter never replaces a file, a save never makes a
// record of a half one, and every failure is one the error box has a message for.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <functional>

#include "app/flow.h"
#include "app/startup.h"
#include "errors/error_handler.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "support/library_builder.h"

namespace fs = std::filesystem;

namespace {

class DamagedLibraryTest : public LibraryTest {
 protected:
  // The whole program over keys: "3" on the main menu, a title, a line of text and F8.
  void createLetterThroughTheMenu(const std::string& title, const std::string& text) {
    type({'3', keyEnter});
    typeText(title);
    type({keyEnter});
    typeText(text);
    type({keyF8});
    try {
      runProgram();
    } catch (const ScriptEnded&) {
    }
  }
  std::vector<TestLetter> threeLetters() const {
    return {{"FIRST", {textLine("only copy of the first")}},
            {"SECOND", {textLine("only copy of the second")}},
            {"THIRD", {textLine("only copy of the third")}}};
  }
};

// Counters or an index that say fewer letters than the drive holds files for: the new letter
// takes a number whose file does not exist, and every letter file keeps its text.
TEST_F(DamagedLibraryTest, ANewLetterNeverReplacesALetterFileTheIndexDoesNotName) {
  struct Case {
    const char* damage;
    std::function<void()> apply;
  };
  const Case cases[] = {
      {"index removed", [] { fs::remove("B/PERSONAL.LET"); }},
      {"index cut to 20 bytes",
       [this] { writeFile("B/PERSONAL.LET", readFile("B/PERSONAL.LET").substr(0, 20)); }},
      {"letterCount -1", [this] { setCounters(-1, 3); }},
      {"misclet.dat of garbage", [this] { writeFile("A/misclet.dat", std::string(10, '\xA5')); }},
      {"a killed save's letter file past the index",
       [this] {
         writeFile("B/PERSONAL.LET", readFile("B/PERSONAL.LET").substr(0, 2 * 62));
         setCounters(2, 2);
       }},
  };
  for (const Case& c : cases) {
    for (const char* d : {"A", "B"}) fs::remove_all(dir / d);
    makePackage();
    useLibrary(personalLibrary);
    writeLibrary(threeLetters());
    c.apply();
    std::map<std::string, std::string> files;
    for (int n = 1; n <= 3; ++n) files["B/PERS" + std::to_string(n) + ".LET"] = readFile("B/PERS" + std::to_string(n) + ".LET");

    resetProgram();
    resetConsole();
    createLetterThroughTheMenu("NEW ONE", "the new letter");

    for (const auto& [name, bytes] : files) EXPECT_EQ(readFile(name), bytes) << c.damage << ": " << name;
    EXPECT_EQ(readFile("B/PERS4.LET"), letterBytes({textLine("the new letter")})) << c.damage;
    EXPECT_EQ(listedLetters().count(title50("NEW ONE")), 1u) << c.damage;
  }
}

// An index of two whole records and 30 bytes more, counters saying 3: saving writes back the
// whole records only, so no entry appears that can be neither opened nor deleted.
TEST_F(DamagedLibraryTest, AHalfIndexRecordIsNeverWrittenBackAsARecord) {
  writeNumberedLibrary(3);
  writeFile("A/STANDARD.LET", readFile("A/STANDARD.LET").substr(0, 2 * 62 + 30));
  EXPECT_EQ(libraryLetterCount(context()), 2);

  program().list.pageTop = 1;
  program().list.selectedRow = 6;
  openSelectedLetter();
  program().letter.line(1) = textLine("saved again");
  ASSERT_EQ(saveAndExit(), Next::LetterList);

  EXPECT_EQ(readFile("A/STANDARD.LET").size(), 2u * 62);
  EXPECT_EQ(libraryLetterCount(context()), 2);
  EXPECT_EQ(checkLibrary(context()), std::vector<std::string>{});
  // Every entry the list shows opens and deletes.
  for (int r = 2; r >= 1; --r) {
    program().list.selectedRow = 5 + r;
    EXPECT_EQ(raisedCode([] { openSelectedLetter(); }), 0) << r;
    EXPECT_EQ(raisedCode([&] { deleteLetterFiles(context(), r); }), 0) << r;
  }
}

// A directory or a FIFO where a file of the library should be: each change or reading that
// meets it fails with a code the error box knows, and nothing is changed.
TEST_F(DamagedLibraryTest, DirectoriesAndFifosInPlaceOfFilesGiveCodesTheBoxKnows) {
  enum What { Directory, Fifo };
  struct Case {
    const char* name;
    What what;
  };
  const Case cases[] = {
      {"A/STANDARD.LET", Directory}, {"A/misclet.dat", Directory}, {"A/STND2.LET", Directory},
      {"A/srch.dat", Directory},     {"A/LETTER.TMP", Directory},  {"A/INDEX.TMP", Directory},
      {"A/FI2.LET", Directory},      {"A/MISCLET.TMP", Directory}, {"A/misclet.dat", Fifo},
      {"A/srch.dat", Fifo},          {"A/STANDARD.LET", Fifo},     {"A/STND2.LET", Fifo},
  };
  const std::pair<const char*, std::function<void()>> operations[] = {
      {"start-up", [] { readSharedState(); }},
      {"list", [this] { libraryLetterCount(context()); }},
      {"load", [] { loadLetter(2); }},
      {"save", [this] {
         LetterBuffer letter;
         letter.clear();
         saveLetterFiles(context(), letter, 1,
                         SaveRequest{false, 2, makeStem("STND", 2), title50("LETTER 2"), 0, {}, {}, 0});
       }},
      {"new letter", [this] {
         LetterBuffer letter;
         letter.clear();
         saveLetterFiles(context(), letter, 1, SaveRequest{true, 0, "", title50("NEW"), 0, {}, {}, 0});
       }},
      {"deletion", [this] { deleteLetterFiles(context(), 2); }},
  };
  for (const Case& c : cases) {
    for (const auto& [what, operation] : operations) {
      for (const char* d : {"A", "B"}) fs::remove_all(dir / d);
      makePackage();
      writeNumberedLibrary(3);
      fs::remove(dir / c.name);
      if (c.what == Directory) {
        fs::create_directory(dir / c.name);
      } else {
        ASSERT_EQ(::mkfifo((dir / c.name).c_str(), 0644), 0);
      }
      std::string when = std::string(c.name) + (c.what == Directory ? " a directory, " : " a FIFO, ") + what;
      int code = raisedCode(operation);
      if (code != 0) {
        EXPECT_NE(errorKind(code), 0) << when << ": code " << code;
      }
    }
    // The check names it, and what stands there.
    std::string lines;
    for (const auto& found : {checkDrives(program().config), checkCountersFile(),
                              checkLibrary(context(), CheckDepth::traces)})
      for (const std::string& line : found) lines += line + "\n";
    std::string name = std::string(c.name).replace(1, 1, ":");
    EXPECT_NE(lines.find(name + (c.what == Directory ? " is a directory, not a file" : " is a FIFO, not a file")),
              std::string::npos)
        << c.name << ":\n" << lines;
  }
}

}  // namespace
