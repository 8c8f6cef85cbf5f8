// F5 at the list's print question, run on the memory screen with a scripted keyboard: the file
// name with Tab completion, a name that cannot be read, the refusals, the filled letters
// looked through, and the batch printed to LPT1 as one job (or stopped by F10).
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "merge/address_list_print.h"
#include "platform/terminal/keyboard.h"
#include "print/print.h"
#include "print/printed_pages.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/spooler.h"

namespace {

namespace fs = std::filesystem;

class PrintQuestionMerge : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"REMINDER", {textLine("{{Customer Name}}", paragraphMark), textLine("{{Address 1}}", paragraphMark),
                                textLine("{{Address 2}}", paragraphMark), textLine("{{City}}", paragraphMark)}}});
    program().list.pageTop = 1;
    program().list.selectedRow = 6;
    fs::copy_file(sourceRoot() / "tests/merge-fixtures/customers-comma-utf8.csv", dir / "customers.csv");
    writeFile("cups.txt", "");  // a second name starting "cu"
    fs::create_directories(dir / "lists");
  }
  // The text lines of each printed sheet, blanks at the end cut, empty lines left out.
  std::vector<std::vector<std::string>> sheets() const {
    std::vector<std::vector<std::string>> out;
    for (const PrintedSheet& s : printedSheets(readFile("LPT1"))) {
      std::vector<std::string> lines;
      for (const std::string& l : s.lines) {
        std::string t = printedText(l);
        t.erase(t.find_last_not_of(' ') + 1);
        if (!t.empty()) lines.push_back(t);
      }
      out.push_back(lines);
    }
    return out;
  }
};

}  // namespace

TEST(AddressListNames, TabCompletesTheLongestSharedName) {
  const fs::path old = fs::current_path();
  const char* tmp = std::getenv("TMPDIR");
  fs::path work = fs::path(tmp ? tmp : "/tmp") / ("letters-test-complete-" + std::to_string(::getpid()));
  fs::create_directories(work / "lists/more");
  for (const char* f : {"customers.csv", "customers-2026.csv", "lists/only.csv", ".hidden.csv", "cüstom.csv"})
    std::ofstream(work / f) << "x";
  fs::current_path(work);
  struct Case {
    std::string typed, completed;
    std::vector<std::string> candidates;
  } cases[] = {
      {"cus", "customers", {"customers-2026.csv", "customers.csv"}},
      {"customers.", "customers.csv", {"customers.csv"}},
      {"li", "lists/", {"lists/"}},
      {"lists/", "lists/", {"more/", "only.csv"}},
      {"lists/o", "lists/only.csv", {"only.csv"}},
      {"x", "x", {}},
      {".h", ".hidden.csv", {".hidden.csv"}},
      {"c\xC3\xBC", "c\xC3\xBCstom.csv", {"c\xC3\xBCstom.csv"}},
      {"nowhere/a", "nowhere/a", {}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> candidates;
    EXPECT_EQ(completedName(c.typed, candidates), c.completed) << c.typed;
    EXPECT_EQ(candidates, c.candidates) << c.typed;
  }
  fs::current_path(old);
  fs::remove_all(work);
}

TEST_F(PrintQuestionMerge, TabCompletesTheNameOnRow23) {
  // Two names start "cu": Tab shows both; one more letter and Tab completes it.
  type({keyF5});
  typeText("cu");
  type({keyTab});
  EXPECT_THROW(printSelectedLetter(), ScriptEnded);
  EXPECT_EQ(row(22), " cups.txt  customers.csv" + std::string(56, ' '));
  EXPECT_EQ(row(23, 1, 25), "   FILE:  cu             ");
  type({keyF5});
  typeText("cu");
  type({keyTab, 's', keyTab});
  EXPECT_THROW(printSelectedLetter(), ScriptEnded);
  EXPECT_EQ(row(22), " Type the address list's file name and press Enter (Tab completes it)." + std::string(10, ' '));
  EXPECT_EQ(row(23, 1, 25), "   FILE:  customers.csv  ");
}

TEST_F(PrintQuestionMerge, ANameThatCannotBeReadIsSaidAndAskedAgain) {
  type({keyF5});
  typeText("nosuch.csv");
  type({keyEnter});
  EXPECT_THROW(printSelectedLetter(), ScriptEnded);
  EXPECT_EQ(row(22, 1, 27), " nosuch.csv: no such file  ");
  EXPECT_GE(beeps(), 1);
  // Esc goes back to the list with nothing printed.
  type({keyF5, keyEsc});
  EXPECT_FALSE(printSelectedLetter());
  EXPECT_FALSE(exists("LPT1"));
}

TEST_F(PrintQuestionMerge, TheLettersAreLookedThroughReadOnly) {
  type({keyF5});
  typeText("customers.csv");
  type({keyEnter, keyRight, keyPgDn, keyRight, keyLeft});
  EXPECT_THROW(printSelectedLetter(), ScriptEnded);
  EXPECT_EQ(row(1, 61), std::string(6, ' ') + "LETTER 2 OF 3 ");
  EXPECT_NE(row(1).find("REMINDER"), std::string::npos);
  EXPECT_EQ(row(3, 5, 20), "O'Brien & Sons      ");
  EXPECT_EQ(row(4, 5, 20), "12 Harbour Road     ");
  EXPECT_EQ(row(5, 5, 20), "Cork                ") << "the empty second address line is left out";
  EXPECT_EQ(row(22, 4, 40), " Row 2 of customers.csv (line 4)        ");
  EXPECT_EQ(beeps(), 1) << "Right on the last letter beeps";
  EXPECT_FALSE(exists("LPT1"));
}

TEST_F(PrintQuestionMerge, EnterPrintsEveryLetterAsOneJob) {
  type({keyF5});
  typeText("customers.csv");
  type({keyEnter, keyRight, keyEnter});
  EXPECT_FALSE(printSelectedLetter());
  const std::vector<std::vector<std::string>> expected = {
      {"Jürgen Müller", "Hauptstraße 5", "Hinterhaus", "c/o Büro Süd", "München", "                                   Page  1"},
      {"O'Brien & Sons", "12 Harbour Road", "Cork", "                                   Page  1"},
      {"Smith, Jane", "Flat 2, \"The Mews\"", "3 Long Lane", "York", "                                   Page  1"},
  };
  EXPECT_EQ(sheets(), expected);
  EXPECT_EQ(trapState(10), TrapState::Off);
}

TEST_F(PrintQuestionMerge, F10StopsTheBatch) {
  int boundaries = 0;
  device().onBoundary = [&] {
    // Counted from the first line printed: letter 1 takes five lines and its end.
    if (row(23).find("PRINTING") != std::string::npos && ++boundaries == 8) device().script.push_back(keyF10);
  };
  type({keyF5});
  typeText("customers.csv");
  type({keyEnter, keyEnter});
  EXPECT_FALSE(printSelectedLetter());
  device().onBoundary = nullptr;
  std::vector<std::vector<std::string>> printed = sheets();
  ASSERT_EQ(printed.size(), 2u);
  EXPECT_EQ(printed[0].back(), "                                   Page  1");
  EXPECT_EQ(printed[1].front(), "O'Brien & Sons");
  EXPECT_EQ(printed[1].back().find("Page"), std::string::npos);
  EXPECT_EQ(readFile("LPT1").substr(readFile("LPT1").size() - 3), "\f\r\n") << "the stopped page has no number";
  EXPECT_EQ(trapState(10), TrapState::Off);
}

TEST_F(PrintQuestionMerge, ARefusedListIsShownAndNothingPrints) {
  writeFile("lists/bad.csv", "Customer Name,Address 1,Address 2\nA,B,C,D\n");
  type({keyF5});
  typeText("lists/bad.csv");
  type({keyEnter});
  EXPECT_THROW(printSelectedLetter(), ScriptEnded);
  EXPECT_EQ(row(1, 1, 22), " ADDRESS LIST REFUSED ");
  EXPECT_EQ(row(3, 5, 47), "lists/bad.csv: 2 refusals, nothing is printed: ");
  EXPECT_EQ(row(5, 5, 72), "the letter's field {{City}} (line 4, column 1 of the letter) is no colum");
  EXPECT_EQ(row(6, 5, 20), "n of lists/bad.csv  ");
  EXPECT_EQ(row(7, 5, 59), "row 1 (line 2 of lists/bad.csv) has 4 values, the header 3 ");
  type({keyF5});
  typeText("lists/bad.csv");
  type({keyEnter, keyEsc});
  EXPECT_FALSE(printSelectedLetter());
  EXPECT_FALSE(exists("LPT1"));
}

// The real program in a terminal: F3, F5, the name completed with Tab, two letters looked at,
// and the batch printed to LPT1 as one job; the list comes back whole.
TEST_F(PrintQuestionMerge, TheBatchInATerminal) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  run.keys({"F3"});
  ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
  run.keys({"F5"});
  ASSERT_TRUE(run.waitForText("Type the address list's file name"));
  run.text("cus");
  run.keys({"Tab"});
  ASSERT_TRUE(run.waitForText("FILE:  customers.csv"));
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("LETTER 1 OF 3"));
  EXPECT_NE(run.row(3).find("Jürgen Müller"), std::string::npos) << run.row(3);
  run.keys({"PgDn"});
  ASSERT_TRUE(run.waitForText("LETTER 2 OF 3"));
  EXPECT_NE(run.row(3).find("O'Brien & Sons"), std::string::npos) << run.row(3);
  EXPECT_NE(run.row(5).find("Cork"), std::string::npos) << run.row(5);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  ASSERT_TRUE(run.waitForText("REMINDER"));
  std::vector<std::vector<std::string>> printed = sheets();
  ASSERT_EQ(printed.size(), 3u);
  EXPECT_EQ(printed[2].front(), "Smith, Jane");
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_EQ(run.waitForExit(), 0);
}

namespace {
// A file name pasted with line ends after it answers neither the name's question nor the
// print: the name stands in its entry without them, and nothing is printed until Enter is
// pressed at each.
TEST_F(PrintQuestionMerge, APastedNameAnswersNothing) {
  type({keyF5, keyPasteStart});
  typeText("customers.csv\r\r");
  type({keyPasteEnd});
  EXPECT_THROW(printSelectedLetter(), ScriptEnded);
  EXPECT_NE(row(23).find("customers.csv"), std::string::npos) << row(23);
  EXPECT_FALSE(exists("LPT1"));
  // Once more, with Enter pressed at the name and at the letters looked through.
  type({keyF5, keyPasteStart});
  typeText("customers.csv\r\r");
  type({keyPasteEnd, keyEnter, keyPasteStart, '\r', keyPasteEnd, keyEnter});
  EXPECT_FALSE(printSelectedLetter());
  EXPECT_EQ(sheets().size(), 3u);
}
}  // namespace
