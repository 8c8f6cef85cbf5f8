// The library's files byte for byte: layouts, letter file names, saving, loading, deleting,
// numbering, and files from outside that are damaged or hostile.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

#include "library/letter_list.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "support/library_builder.h"

namespace {


// Drives saving and opening through the shared program state, without keys or a terminal.
// saveNewLetter fills the letter buffer and leaves through saveAndExit, while open places the
// list's selection on a record and opens it. The tests then compare the resulting files with bytes
// built by the helpers.
class LibraryFilesTest : public LibraryTest {
 protected:
  // A new letter with the given lines saved into the current library through F8's path.
  void saveNewLetter(const std::string& title, const std::vector<std::string>& lines) {
    Program& p = program();
    // The buffer outlives each save, so lines left from an earlier letter would otherwise be
    // stored with this one.
    p.letter.clear();
    // Buffer lines count from 1, the vector from 0.
    for (size_t i = 0; i < lines.size(); ++i) p.letter.line(static_cast<int>(i + 1)) = lines[i];
    p.letterTitle = title50(title);
    p.newLetter = true;
    EXPECT_EQ(saveAndExit(), Next::LetterList);
  }
  // Opens record r as Enter on the list does.
  void open(int r) {
    // With the page starting at record 1, record r stands on screen row 5 + r, so record 2 is on
    // row 7.
    program().list.pageTop = 1;
    program().list.selectedRow = 5 + r;
    EXPECT_EQ(openSelectedLetter(), Next::Editor);
  }
};

TEST(LibraryRecords, LayoutsAreByteExact) {
  IndexRecord r;
  r.title = textField("MEMO", 50);
  r.fileStem = "STND12  ";
  r.leftOffset = 0;
  r.anchorLine = -2;
  std::string bytes = encodeIndexRecord(r);
  // 50 bytes of title, 8 of stem and two 16-bit numbers make 62.
  ASSERT_EQ(bytes.size(), 62u);
  EXPECT_EQ(bytes.substr(0, 58), textField("MEMO", 50) + "STND12  ");
  // Both numbers are stored low byte first: offset 0 is 00 00, and anchor line -2 is FFFE, stored
  // as FE FF.
  EXPECT_EQ(bytes.substr(58), std::string("\0\0\xFE\xFF", 4));
  IndexRecord back = decodeIndexRecord(bytes);
  EXPECT_EQ(back.title, r.title);
  EXPECT_EQ(back.fileStem, r.fileStem);
  EXPECT_EQ(back.anchorLine, -2);

  // Two 16-bit numbers and one spare byte: 3 is 03 00, and 258 is 0102 in hex, stored as 02 01.
  EXPECT_EQ(encodeCounters({3, 258, 0xAB}), std::string("\x03\x00\x02\x01\xAB", 5));
  // FF FF reads as -1. The lone 10 becomes the low byte of lastNumber, giving 16, and the bytes
  // not there count as zero.
  LibraryCounters c = decodeCounters(std::string("\xFF\xFF\x10", 3));  // short: rest is zero
  EXPECT_EQ(c.letterCount, -1);
  EXPECT_EQ(c.lastNumber, 0x10);
  EXPECT_EQ(c.spareByte, 0);
}

TEST(LibraryRecords, OnlyStemsTheProgramWritesNameAFile) {
  struct Case {
    std::string stem;
    bool valid;
  };
  // A valid stem is the library's own prefix in capitals, then a number from 1 to 9999 without a
  // leading zero, then blanks up to exactly eight characters. The stem with a zero byte needs an
  // explicit length, or the string would end at that byte.
  const Case cases[] = {
      {"STND1   ", true},   {"STND9999", true},  {"STND120 ", true},   {"../../x ", false},
      {"STANDARD", false},  {"FI2     ", false}, {"        ", false},  {"PERS-4  ", false},
      {"STND0   ", false},  {"STND01  ", false}, {"STND 1  ", false},  {"STND1 2 ", false},
      {"stnd1   ", false},  {"PERS1   ", false}, {std::string("STND1\0  ", 8), false},
      {"STND1", false},     {"STND12345", false},
  };
  LibraryContext standard = libraryContextFor(standardLibrary, Configuration{});
  for (const Case& c : cases) {
    EXPECT_EQ(validStem(c.stem, "STND"), c.valid) << '"' << c.stem << '"';
    // A bad stem raises the same error as a missing file, so no path is ever built from it.
    if (!c.valid) {
      EXPECT_EQ(raisedCode([&] { letterFileName(standard, c.stem); }), errFileNotFound) << c.stem;
    }
  }
  LibraryContext onC = standard;
  onC.libraryDrive = "C:";
  // The blanks that pad the stem are left out of the file name.
  EXPECT_EQ(letterFileName(onC, "STND12  "), "C:STND12.LET");
  EXPECT_EQ(makeStem("PERS", 27), "PERS27  ");
}

TEST_F(LibraryFilesTest, NumberingStartsAtOneAndDeletionKeepsLastNumber) {
  setCounters(0, 7, 0x5A);  // an empty library that once had letters
  saveNewLetter("first", {textLine("Dear Sir,", 13)});
  // With no letters left, numbering starts again at 1 although lastNumber was 7. The spare byte is
  // carried over.
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(1, 1, 0x5A));
  IndexRecord first;
  first.title = title50("first");
  first.fileStem = "STND1   ";
  EXPECT_EQ(readFile("A/STANDARD.LET"), encodeIndexRecord(first));
  EXPECT_EQ(readFile("A/STND1.LET"), letterBytes({textLine("Dear Sir,", 13)}));

  saveNewLetter("SECOND", {textLine("x")});
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(2, 2, 0x5A));
  // The argument is a position in the index, not a letter number. lastNumber stays at 2 after
  // this, so the next letter becomes STND3 and number 2 is not used again.
  deleteLetterFiles(context(), 2);
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(1, 2, 0x5A));
  EXPECT_FALSE(exists("A/STND2.LET"));
  saveNewLetter("THIRD", {textLine("y")});
  EXPECT_TRUE(exists("A/STND3.LET"));

  deleteLetterFiles(context(), 1);
  // Closing the gap has made THIRD record 1, so the same call now deletes that letter.
  deleteLetterFiles(context(), 1);
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(0, 3, 0x5A));
  EXPECT_EQ(readFile("A/STANDARD.LET"), "");
  saveNewLetter("AGAIN", {textLine("z")});
  EXPECT_TRUE(exists("A/STND1.LET"));
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(1, 1, 0x5A));
}

TEST_F(LibraryFilesTest, CountersOfTheOtherLibraryAreKept) {
  // Both libraries share one counters file: the standard library's five bytes come first, the
  // personal library's five after them. A save in one must write the other's back unchanged.
  useLibrary(personalLibrary);
  setCounters(4, 9, 1);
  useLibrary(standardLibrary);
  saveNewLetter("A", {textLine("a")});
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(1, 1) + countersBytes(4, 9, 1));
}

TEST_F(LibraryFilesTest, StoredLengthIsUpToTheLastLineThatIsNotBlank) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, std::string>> lines;  // line number, content
    size_t records;
  };
  // Even an all-blank letter stores one record. A paragraph mark sits in the last byte of its
  // 73-byte line, so a line without text still counts as not blank.
  const Case cases[] = {
      {"all blank", {}, 1},
      {"text on line 150 only", {{150, textLine("end")}}, 150},
      {"text ends on line 40", {{1, textLine("a")}, {40, textLine("b")}}, 40},
      {"only a paragraph mark", {{3, textLine("", 13)}}, 3},
      {"a top-of-page line", {{5, topOfPageLine()}}, 5},
  };
  int n = 0;
  for (const Case& c : cases) {
    Program& p = program();
    p.letter.clear();
    for (const auto& [line, text] : c.lines) p.letter.line(line) = text;
    // Every case saves into the same library, so case n becomes letter file n.
    p.letterTitle = title50("CASE " + std::to_string(++n));
    p.newLetter = true;
    saveAndExit();
    std::string bytes = readFile("A/STND" + std::to_string(n) + ".LET");
    ASSERT_EQ(bytes.size(), c.records * 73) << c.what;
    for (const auto& [line, text] : c.lines)
      EXPECT_EQ(bytes.substr(static_cast<size_t>(line - 1) * 73, 73), text) << c.what;
    if (c.lines.empty()) {
      EXPECT_EQ(bytes, std::string(73, ' '));
    }
  }
}

TEST_F(LibraryFilesTest, LoadedLetterSavedUnchangedKeepsTitleStemAndPlace) {
  writeLibrary({{"ONE", {textLine("1")}},
                {"two", {textLine("Dear Madam,"), textLine("", 13), topOfPageLine()}},
                {"THREE", {textLine("3")}}});
  auto before = snapshot();
  open(2);
  EXPECT_EQ(program().letterTitle, title50("two"));
  EXPECT_EQ(program().lineCount, 3);
  EXPECT_EQ(program().letter.line(4), blankLine());
  // The anchor line is kept in the index record, not in the letter file, so this change must show
  // up in the index alone.
  program().editor.anchorLine = 7;
  EXPECT_EQ(saveAndExit(), Next::LetterList);
  auto after = snapshot();
  std::string index = before["A/STANDARD.LET"];
  // Record 2 starts at byte 62 and its anchor line lies 60 bytes further in, at byte 122.
  setInt16(index, 62 + 60, 7);  // only the anchor line of record 2 changes
  EXPECT_EQ(after["A/STANDARD.LET"], index);
  // The index has been compared already; taking it out of both snapshots lets one comparison cover
  // all the remaining files.
  after.erase("A/STANDARD.LET");
  before.erase("A/STANDARD.LET");
  EXPECT_EQ(after, before);
}

TEST_F(LibraryFilesTest, LastLineStartingWithZeroIsDroppedForEditingNotForPrinting) {
  std::string zeroLine = std::string(1, '\0') + std::string(72, 'z');
  writeLibrary({{"Z", {textLine("kept"), zeroLine}}});
  // loadLetter keeps the zero line; only opening for the editor, further down, drops it and blanks
  // its place in the buffer.
  loadLetter(1);
  EXPECT_EQ(program().lineCount, 2);
  EXPECT_EQ(program().letter.line(2), zeroLine);
  open(1);
  EXPECT_EQ(program().lineCount, 1);
  EXPECT_EQ(program().letter.line(2), blankLine());
  program().editor.anchorLine = 0;
  saveAndExit();
  // The dropped line is gone from the file too once the editor has saved.
  EXPECT_EQ(readFile("A/STND1.LET"), letterBytes({textLine("kept")}));
}

TEST_F(LibraryFilesTest, LetterFilesOfOddLengthsLoad) {
  writeLibrary({{"LONG", {}}, {"PART", {}}, {"SHORT PART", {}}, {"MISSING", {}}});
  std::string longFile;
  for (int i = 1; i <= 160; ++i) longFile += textLine("line " + std::to_string(i));
  writeFile("A/STND1.LET", longFile);
  // 73 + 40 bytes is about 1.55 records and opens as two lines, the second filled up with zero
  // bytes. The next file, 73 + 36 bytes, is about 1.49 records and opens as one line, its tail
  // ignored.
  writeFile("A/STND2.LET", textLine("whole") + std::string(40, 'p'));
  writeFile("A/STND3.LET", textLine("whole") + std::string(36, 'p'));
  std::filesystem::remove(dir / "A/STND4.LET");

  open(1);
  EXPECT_EQ(program().lineCount, 150);
  EXPECT_EQ(program().letter.line(150), textLine("line 150"));
  open(2);
  EXPECT_EQ(program().lineCount, 2);
  EXPECT_EQ(program().letter.line(2), std::string(40, 'p') + std::string(33, '\0'));
  open(3);
  EXPECT_EQ(program().lineCount, 1);
  EXPECT_EQ(program().letter.line(2), blankLine());
  open(4);  // a missing letter opens without lines
  EXPECT_EQ(program().lineCount, 0);
  EXPECT_EQ(program().letter.line(1), blankLine());
}

TEST_F(LibraryFilesTest, HostileCountsListOnlyWhatTheIndexHolds) {
  writeNumberedLibrary(3);
  struct Case {
    int count;
    int listed;
  };
  // The listed number is the smaller of the count and the records the index holds, and a negative
  // count lists nothing. A count of 32767 over three records therefore lists 3.
  for (Case c : {Case{-5, 0}, Case{-32768, 0}, Case{0, 0}, Case{2, 2}, Case{32767, 3}}) {
    setCounters(c.count, 3);
    EXPECT_EQ(libraryLetterCount(context()), c.listed) << c.count;
  }
  // A title check and a new letter in a library whose count is far too high.
  setCounters(32767, 3);
  saveNewLetter("NEW", {textLine("n")});
  // The new count is built from the three records really there, 3 + 1 = 4, not from the stored
  // 32767.
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(4, 4));
  EXPECT_TRUE(checkLibrary(context()).empty());
}

TEST_F(LibraryFilesTest, NumberingThatDoesNotFitAStemIsDiskFull) {
  writeNumberedLibrary(2);
  // After the four-letter prefix a stem has room for four digits, so the number after 9999 does
  // not fit. A negative last number is refused as well.
  for (int last : {9999, -3, 32767}) {
    setCounters(2, last);
    auto before = snapshot();
    EXPECT_EQ(raisedCode([&] { saveNewLetter("X", {textLine("x")}); }), errDiskFull) << last;
    // The refusal comes before any file has changed.
    EXPECT_EQ(snapshot(), before) << last;
  }
  // The highest number that still fits is 9999.
  setCounters(2, 9998);
  saveNewLetter("LAST", {textLine("x")});
  EXPECT_TRUE(exists("A/STND9999.LET"));
}

TEST_F(LibraryFilesTest, MissingLetterFileStopsSaveWithNothingChangedAndDeletionTakesTheEntry) {
  writeNumberedLibrary(2);
  // The letter is opened while its file exists, so the save below meets a file that vanished
  // during editing.
  open(2);
  std::filesystem::remove(dir / "A/STND2.LET");
  auto before = snapshot();
  EXPECT_EQ(raisedCode([] { saveAndExit(); }), errFileNotFound);
  EXPECT_EQ(snapshot(), before);
  // Something other than a file at the name still stops a deletion.
  std::filesystem::create_directory(dir / "A/STND2.LET");
  EXPECT_EQ(raisedCode([&] { deleteLetterFiles(context(), 2); }), errFileNotFound);
  std::filesystem::remove(dir / "A/STND2.LET");
  EXPECT_EQ(snapshot(), before);
  // Zero means that nothing was raised: with the name free, deletion only has to remove the index
  // entry.
  EXPECT_EQ(raisedCode([&] { deleteLetterFiles(context(), 2); }), 0);
  before.erase("A/STND2.LET");
  // Record 1 alone remains. In the counters the count drops to 1, the last number stays 2, and the
  // bytes from 5 on belong to the other library.
  before["A/STANDARD.LET"] = before["A/STANDARD.LET"].substr(0, 62);
  before["A/misclet.dat"] = countersBytes(1, 2) + before["A/misclet.dat"].substr(5);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(LibraryFilesTest, HostileStemsNeverReachTheFileSystem) {
  writeNumberedLibrary(3);
  std::string index = readFile("A/STANDARD.LET");
  const std::string stems[] = {"../../x ", "STANDARD", "FI2     ", "        ", "PERS-4  "};
  for (const std::string& stem : stems) {
    // Byte 62 + 50 is where the stem of record 2 begins. Each replacement is eight characters
    // long, so the records after it keep their places.
    index.replace(62 + 50, 8, stem);
    writeFile("A/STANDARD.LET", index);
    auto before = snapshot();
    EXPECT_EQ(raisedCode([] { loadLetter(2); }), errFileNotFound) << stem;
    program().list.selectedRow = 7;
    EXPECT_EQ(raisedCode([] { openSelectedLetter(); }), errFileNotFound) << stem;
    EXPECT_EQ(raisedCode([&] { deleteLetterFiles(context(), 2); }), errFileNotFound) << stem;
    // Saving takes the stem from the program's state, not from the index, so that state is set by
    // hand as if record 2 had been loaded with this stem.
    program().newLetter = false;
    program().letterRecord = 2;
    program().loadedStem = stem;
    EXPECT_EQ(raisedCode([] { saveAndExit(); }), errFileNotFound) << stem;
    EXPECT_EQ(snapshot(), before) << stem;
    EXPECT_FALSE(std::filesystem::exists(dir / "x"));
    EXPECT_FALSE(std::filesystem::exists(dir.parent_path() / "x"));
  }
}

TEST_F(LibraryFilesTest, LeftoverTemporariesAreIgnoredAndRemovedByTheNextSave) {
  writeNumberedLibrary(2);
  std::string outside = (dir / "outside").string();
  writeFile("outside", "keep me");
  writeFile("A/FI2.LET", "junk");
  writeFile("A/INDEX.TMP", "junk");
  // A save that wrote through this link would overwrite the file outside the drive directory; it
  // has to replace the link itself.
  std::filesystem::create_symlink(outside, dir / "A/LETTER.TMP");
  EXPECT_EQ(libraryLetterCount(context()), 2);
  EXPECT_TRUE(checkLibrary(context()).empty());
  saveNewLetter("THREE", {textLine("3")});
  EXPECT_EQ(readFile("outside"), "keep me");
  // symlink_status looks at the link and not at its target, so a link left behind would be noticed
  // even if it led nowhere.
  for (const char* t : {"A/FI2.LET", "A/INDEX.TMP", "A/LETTER.TMP", "A/MISCLET.TMP"})
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::symlink_status(dir / t))) << t;
  EXPECT_EQ(readFile("A/STND3.LET"), letterBytes({textLine("3")}));
}

TEST_F(LibraryFilesTest, DeletionClosesTheGapInOrder) {
  writeNumberedLibrary(4);
  std::string index = readFile("A/STANDARD.LET");
  writeFile("A/STANDARD.LET", index + std::string(62, 'q'));  // a stale record past the count
  deleteLetterFiles(context(), 2);
  // Bytes 62 to 123, record 2, are cut out and the later records move up in order. The stale
  // record goes as well, since only counted records are written back.
  EXPECT_EQ(readFile("A/STANDARD.LET"), index.substr(0, 62) + index.substr(124));
  EXPECT_EQ(readFile("A/misclet.dat"), countersBytes(3, 4));
  EXPECT_FALSE(exists("A/STND2.LET"));
  EXPECT_FALSE(exists("A/FI2.LET"));
}

TEST_F(LibraryFilesTest, CheckFindsWhatBreaksTheRules) {
  writeNumberedLibrary(3);
  EXPECT_TRUE(checkLibrary(context()).empty());
  // The two states an interrupted save or deletion leaves are sound.
  setCounters(4, 4);
  // The count is one more than the index holds and this file has no entry; neither is reported as
  // a problem.
  writeFile("A/STND4.LET", letterBytes({textLine("orphan")}));
  EXPECT_TRUE(checkLibrary(context()).empty());

  struct Case {
    const char* what;
    std::function<void()> damage;
    const char* expected;
  };
  // Sound bytes to start from: each case that damages the index alters a copy, so the damages do
  // not add up.
  std::string index = readFile("A/STANDARD.LET");
  // Record 2 has its title at byte 62 and its stem at byte 112. The part record is 80 bytes, one
  // whole line and 7 bytes over, and the long letter has one line more than 150.
  const Case cases[] = {
      {"negative count", [&] { setCounters(-1, 3); }, "negative"},
      {"missing letter file", [&] { std::filesystem::remove(dir / "A/STND2.LET"); }, "missing"},
      {"part record", [&] { writeFile("A/STND1.LET", std::string(80, ' ')); }, "whole 73-byte"},
      {"too long", [&] { writeFile("A/STND1.LET", std::string(151 * 73, ' ')); }, "150"},
      {"bad stem", [&] { auto i = index; i.replace(50, 8, "../x    "); writeFile("A/STANDARD.LET", i); },
       "not a letter file name"},
      {"same title", [&] { auto i = index; i.replace(62, 50, index.substr(0, 50)); writeFile("A/STANDARD.LET", i); },
       "also record 1"},
      {"same stem", [&] { auto i = index; i.replace(62 + 50, 8, "STND1   "); writeFile("A/STANDARD.LET", i); },
       "also record 1"},
      {"last number too low", [&] { setCounters(3, 2); }, "above lastNumber"},
      {"torn index", [&] { writeFile("A/STANDARD.LET", index + "xx"); }, "62-byte"},
  };
  for (const Case& c : cases) {
    // Rewriting the library undoes the previous case's damage.
    writeNumberedLibrary(3);
    c.damage();
    auto problems = checkLibrary(context());
    ASSERT_FALSE(problems.empty()) << c.what;
    // One damage may give several messages; the first must be the one that names it.
    EXPECT_NE(problems[0].find(c.expected), std::string::npos) << c.what << ": " << problems[0];
  }
}

}  // namespace

// Counters whose lastNumber fell behind the listed letters (a damaged file): the new letter
// takes the next number no listed letter holds, and no listed letter's file is replaced.
TEST_F(LibraryTest, ANewLetterNeverTakesTheNumberOfAListedLetter) {
  // The final 1 is the stored last number, so the next in turn would be 2, which SECOND holds. The
  // save has to go on to 3.
  writeLibrary({{"FIRST", {textLine("one")}}, {"SECOND", {textLine("two")}}}, 1);
  const std::string second = readFile(drive() + "STND2.LET");
  LetterBuffer letter;
  letter.line(1) = textLine("three");
  SaveRequest request;
  request.newLetter = true;
  request.title = "THIRD";
  SavedLetter saved = saveLetterFiles(context(), letter, 1, request);
  EXPECT_EQ(saved.fileStem, makeStem("STND", 3));
  EXPECT_EQ(readFile(drive() + "STND2.LET"), second);
  EXPECT_EQ(readFile(drive() + "STND3.LET"), textLine("three"));
  // lastNumber is at byte 2 of the counters, after the 16-bit count, and has caught up with the
  // number just given out.
  EXPECT_EQ(getInt16(readFile(programDrive() + "misclet.dat"), 2), 3);
}

// The index and the counters are read whole and written whole, and the drive directory is
// listed once: a change of a library of thousands of letters takes a few file operations,
// not several for each record (on a shared drive each is a round trip to the server).
TEST_F(LibraryFilesTest, AChangeOfALargeLibraryTakesAFewFileOperations) {
  writeNumberedLibrary(3000);
  auto operations = [](const std::function<void()>& change) {
    // Resetting sets the count to zero, so only the change itself is measured and not the writing
    // of 3000 letters before it.
    fileFaults() = FileFaults{};
    change();
    return fileFaults().operations;
  };
  SaveRequest loaded;
  loaded.letterRecord = 1500;
  // Saving a loaded letter names both its record and its stem; a new letter has neither yet.
  loaded.loadedStem = makeStem("STND", 1500);
  loaded.title = title50("LETTER 1500");
  SaveRequest fresh;
  fresh.newLetter = true;
  fresh.title = title50("ONE MORE");
  LetterBuffer letter;
  letter.clear();
  letter.line(1) = textLine("words");
  EXPECT_LT(operations([&] { saveLetterFiles(context(), letter, 1, loaded); }), 40);
  EXPECT_LT(operations([&] { saveLetterFiles(context(), letter, 1, fresh); }), 40);
  EXPECT_LT(operations([&] { deleteLetterFiles(context(), 2000); }), 40);
  // 3000 letters, one added and one deleted, leave 3000.
  EXPECT_EQ(listedLetters().size(), 3000u);
  // Comparing with an empty list, instead of asking whether it is empty, prints the problems when
  // the test fails.
  EXPECT_EQ(checkLibrary(context(), CheckDepth::traces), std::vector<std::string>{});
}
