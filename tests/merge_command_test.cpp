// letters --merge on a package: the checks that refuse a batch before anything goes out, the
// one PDF read back page by page, a file per row never written over another, the text form
// imported back, and the print jobs on a private print server.
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "support/command_outcome.h"
#include "support/cups_server.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/run_binary.h"
#include "support/spooler.h"

namespace {

namespace fs = std::filesystem;

// The reminder form: an address block whose second line may be empty, a salutation with a
// fallback, and an amount inside a sentence.
const std::vector<std::string> reminderForm = {
    textLine("{{DATE}}", paragraphMark),
    textLine("", paragraphMark),
    textLine("{{Customer Name}}", paragraphMark),
    textLine("{{Address 1}}", paragraphMark),
    textLine("{{Address 2}}", paragraphMark),
    textLine("{{City}}", paragraphMark),
    textLine("", paragraphMark),
    textLine("{{Salutation|Dear Sir or Madam}},", paragraphMark),
    textLine("", paragraphMark),
    textLine("You owe us {{Amount}}.", paragraphMark),
};

// Lists shared between tests are read from the source tree; a test that needs a broken or odd list
// writes its own into the test's directory with writeFile.
std::string fixture(const std::string& name) { return (sourceRoot() / "tests/merge-fixtures" / name).string(); }

// Tests here run the program in two ways: letters() starts the real binary and leaves its errors
// in lastErr, while runCaptured hands back status, output and errors together in a CommandOutcome.
// Both need the fixed date, so it is set here for the one and passed in the environment by the
// other.
class MergeCommand : public LibraryTest {
 protected:
  // The date format holds no % conversion, so it prints as itself: {{DATE}} fills as "The date" on
  // whatever day the test runs, and whole pages can be compared.
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"REMINDER", reminderForm}, {"NO FIELDS", {textLine("Hello", paragraphMark)}}});
    ::setenv("LETTERS_DATE_FORMAT", "The date", 1);
  }
  // Left set, the variable would change {{DATE}} for later tests in the same process.
  void TearDown() override {
    ::unsetenv("LETTERS_DATE_FORMAT");
    LibraryTest::TearDown();
  }
  // The real program with the environment given, its standard error in a file.
  ToolRun letters(std::vector<std::string> args, std::vector<std::string> env = {}) {
    // A null lettersBinary() must be ruled out before this call, since a std::string cannot be
    // built from a null pointer.
    args.insert(args.begin(), lettersBinary());
    // env is a copy, so the caller's vector does not grow. The printing test depends on that when
    // it replaces its own last entry through env.back().
    env.push_back("LETTERS_DATE_FORMAT=The date");
    // Errors are kept apart from r.out because r.out may be the PDF itself (with -o -) or is
    // compared in full.
    ToolRun r = runTool(args, env, (dir / "err.txt").string());
    lastErr = readFile("err.txt");
    fs::remove(dir / "err.txt");
    return r;
  }
  // Errors of the latest letters() run; a runCaptured call leaves it as it was.
  std::string lastErr;
};

// The pages pdftotext reads, each as its lines with trailing blanks and blank lines at the end
// cut (blank lines between text lines stay: they show a line left out or kept).
std::vector<std::vector<std::string>> pdfPages(const fs::path& pdf) {
  // pdftotext ends each page with a form feed, and the loop below cuts there. If the tool gives no
  // output there are no pages, and the caller's comparison or size check fails.
  std::string text = runTool({"pdftotext", "-layout", pdf.string(), "-"}).out;
  std::vector<std::vector<std::string>> pages;
  for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
    std::vector<std::string> lines;
    std::stringstream s(text.substr(start, end - start));
    for (std::string line; std::getline(s, line);) {
      // On a line of blanks find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
      // line is erased. The next step then meets an empty line, where std::min turns npos into a
      // length of 0.
      line.erase(line.find_last_not_of(' ') + 1);
      line.erase(0, std::min(line.find_first_not_of(' '), line.size()));
      lines.push_back(line);
    }
    while (!lines.empty() && lines.back().empty()) lines.pop_back();
    while (!lines.empty() && lines.front().empty()) lines.erase(lines.begin());
    // The page number at the foot, apart from the letter's lines above it.
    if (!lines.empty() && lines.back().rfind("Page", 0) == 0) {
      // The gap inside the footer and the blank lines above it depend on the page layout, so both
      // are reduced: "You owe us EUR 80.", "", "", "Page   1" becomes "You owe us EUR 80.", "Page
      // 1". The size check stops the inner loop on a page that holds nothing but its footer.
      lines.back() = "Page " + lines.back().substr(lines.back().find_last_of(' ') + 1);
      while (lines.size() > 1 && lines[lines.size() - 2].empty()) lines.erase(lines.end() - 2);
    }
    // A page without text is kept as an empty entry, so an unwanted blank sheet shows up in the
    // page count.
    pages.push_back(lines);
  }
  return pages;
}

}  // namespace

TEST_F(MergeCommand, OnePdfHoldsEveryLetterEachOnItsOwnSheets) {
  if (lettersBinary() == nullptr || runTool({"pdftotext", "-v"}).status < 0) GTEST_SKIP() << "no program or pdftotext";
  // One set of expected pages serves the five lists: neither the delimiter nor the encoding of a
  // list may show in the letters.
  for (const char* list : {"customers-comma-utf8.csv", "customers-semicolon-1252.csv", "customers-tab-utf16.csv",
                           "customers-csv-utf8-bom.csv", "customers-sep-semicolon.csv"}) {
    SCOPED_TRACE(list);
    ToolRun r = letters({"--merge", "reminder", "--data", fixture(list), "--pdf", "-o", "all.pdf"});
    ASSERT_EQ(r.status, 0) << lastErr;
    // Without --strict a replaced character earns a note and the status stays 0; the strict case
    // in ARefusedRowStopsTheWholeBatch shows the same kind of character refused.
    EXPECT_NE(lastErr.find("4 characters the PC character set lacks are taken as plain ones"), std::string::npos)
        << lastErr;
    // "Page 1" under each letter shows that the numbering starts again with each one. Comparing
    // the whole vector also catches a page too many.
    const std::vector<std::vector<std::string>> expected = {
        {"The date", "", "Jürgen Müller", "Hauptstraße 5", "Hinterhaus", "c/o Büro Süd", "München", "",
         "Dear Mr Müller,", "", "You owe us EUR 1.250,00.", "Page 1"},
        // The empty second address line is left out; the empty salutation takes its fallback.
        {"The date", "", "O'Brien & Sons", "12 Harbour Road", "Cork", "", "Dear Sir or Madam,", "",
         "You owe us EUR 80.", "Page 1"},
        {"The date", "", "Smith, Jane", "Flat 2, \"The Mews\"", "3 Long Lane", "York", "", "Dear Jane,", "",
         "You owe us EUR 5,5.", "Page 1"},
    };
    EXPECT_EQ(pdfPages(dir / "all.pdf"), expected);
    EXPECT_NE(runTool({"pdfinfo", (dir / "all.pdf").string()}).out.find("REMINDER (3 letters)"), std::string::npos);
    // Removed so that the next list cannot be judged by the pages of this one.
    fs::remove(dir / "all.pdf");
  }
  // --rows picks the rows; standard output takes the PDF.
  ToolRun r = letters({"--merge", "REMINDER", "--data", fixture("customers-comma-utf8.csv"), "--rows", "2-", "--pdf",
                       "-o", "-"});
  ASSERT_EQ(r.status, 0) << lastErr;
  writeFile("rows.pdf", r.out);
  auto pages = pdfPages(dir / "rows.pdf");
  // "2-" has no upper end, so of three rows the second and third are left. This is an ASSERT
  // because pages[0] is indexed next.
  ASSERT_EQ(pages.size(), 2u);
  // Index 2 is the customer's name: the form puts the date at 0 and an empty line at 1.
  EXPECT_EQ(pages[0][2], "O'Brien & Sons");
  // A PDF a row, named by the row.
  r = letters({"--merge", "REMINDER", "--data", fixture("customers-comma-utf8.csv"), "--pdf-each", "-o", "each"});
  ASSERT_EQ(r.status, 0) << lastErr;
  // The paths are printed in row order, relative as -o gave them, and without --name the row
  // number is the file's name.
  EXPECT_EQ(r.out, "each/1.pdf\neach/2.pdf\neach/3.pdf\n");
  pages = pdfPages(dir / "each/3.pdf");
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0][2], "Smith, Jane");
}

// The batch's PDF goes where -o names it as --pdf's does: a FIFO is written into and stays a FIFO,
// never replaced by a file.
TEST_F(MergeCommand, ThePdfOfABatchIsWrittenIntoAFifo) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "no program";
  ASSERT_EQ(::mkfifo((dir / "pipe").c_str(), 0644), 0);
  // Flushed before the fork so the child does not inherit a copy of output still waiting in the
  // stdio buffers.
  std::fflush(nullptr);
  // The reader has to exist before the program runs, because opening a FIFO for writing normally
  // blocks until something has it open for reading.
  pid_t reader = ::fork();
  ASSERT_GE(reader, 0);
  // The child must leave through _exit and never return into the test runner, or the remaining
  // tests would run twice.
  if (reader == 0) {
    ::alarm(20);  // a FIFO replaced by a file never gets its writer: the reader ends, failing
    std::string got;
    // This open blocks until a writer comes; the alarm above ends the wait by killing the process.
    int fd = ::open((dir / "pipe").c_str(), O_RDONLY);
    char buffer[4096];
    // Read to the end, not just the first bytes: a pipe holds a limited amount, and a writer whose
    // reader has gone gets SIGPIPE. read returns 0 once the writer has closed.
    for (ssize_t n; fd >= 0 && (n = ::read(fd, buffer, sizeof buffer)) > 0;) got.append(buffer, static_cast<size_t>(n));
    ::_exit(got.starts_with("%PDF-") ? 0 : 1);
  }
  ToolRun r = letters({"--merge", "REMINDER", "--data", fixture("customers-comma-utf8.csv"), "--pdf", "-o", "pipe"});
  int status = 0;
  ASSERT_EQ(::waitpid(reader, &status, 0), reader);
  EXPECT_EQ(r.status, 0) << lastErr;
  // A child killed by the alarm did not exit normally, so WIFEXITED is false and the check fails
  // as it does for wrong bytes.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the reader got the PDF";
  // symlink_status looks at the directory entry itself, so a link put in the FIFO's place would
  // not pass for it.
  EXPECT_EQ(fs::symlink_status(dir / "pipe").type(), fs::file_type::fifo);
}

// Each refusal names its row, the field and where the field stands; nothing is written.
TEST_F(MergeCommand, ARefusedRowStopsTheWholeBatch) {
  struct Case {
    const char* name;
    std::string csv;
    // Added to the --pdf run and to the --check run alike, so both see the same conditions.
    std::vector<std::string> extra;
    std::string says;
  } cases[] = {
      {"a field the list lacks", "Customer Name,Address 1,City,Amount\nA,B,C,D\n", {},
       "the letter's field {{Address 2}} (line 5, column 1 of the letter) is no column of list.csv"},
      {"a row longer than the header",
       "Customer Name,Address 1,Address 2,City,Amount,Salutation\nA,B,,C,1,2,3\n", {},
       "row 1 (line 2 of list.csv) has 7 values, the header 6 columns"},
      {"a character the code page lacks, under --strict",
       "Customer Name,Address 1,Address 2,City,Amount,Salutation\nA,B,,C,\xE2\x82\xAC 5,\n", {"--strict"},
       "row 1 (line 2 of list.csv), field {{Amount}} (line 10, column 12 of the letter): character 1 of the value, "
       "\"\xE2\x82\xAC\" (U+20AC), is not in the PC character set (--strict)"},
      {"a character without a plain equivalent",
       "Customer Name,Address 1,Address 2,City,Amount,Salutation\nOK,B,,C,1,\n\xE4\xB8\xAD,B,,C,1,\n", {},
       "row 2 (line 3 of list.csv), field {{Customer Name}} (line 3, column 1 of the letter): character 1 of the "
       "value, \"\xE4\xB8\xAD\" (U+4E2D), is not in the PC character set and has no plain equivalent"},
      {"a letter past 150 lines",
       "Customer Name,Address 1,Address 2,City,Amount,Salutation\nA,\"" + std::string(150, '\n') + "\",,C,1,\n", {},
       "row 1 (line 2 of list.csv): the letter holds more than 150 lines once filled"},
      {"no rows", "Customer Name\n", {}, "list.csv holds no rows after its header"},
      {"rows past the end", "Customer Name,Address 1,Address 2,City,Amount\nA,B,C,D,E\n", {"--rows", "2-3"},
       "there is no row 2: list.csv holds 1 rows"},
      {"an open quote", "Customer Name\n\"A\n", {}, "list.csv: a quote opened on line 2 is never closed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case overwrites the same file, whose name the expected messages quote.
    writeFile("list.csv", c.csv);
    std::vector<std::string> args = {"--merge", "REMINDER", "--data", "list.csv", "--pdf", "-o", "out.pdf"};
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CommandOutcome r = runCaptured(args);
    // Status 1 is a batch refused for its contents; mistakes in the arguments give 2, as
    // UsageMistakesAreSaidBeforeAnythingIsRead checks.
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
    EXPECT_NE(r.err.find("nothing written or sent"), std::string::npos) << r.err;
    EXPECT_FALSE(exists("out.pdf"));
    // --check shows the same refusal, and the same status.
    args.resize(4);
    // Cutting to four arguments keeps "--merge REMINDER --data list.csv" and drops the output
    // options together with the extras, which is why the extras are added a second time.
    args.push_back("--check");
    args.insert(args.end(), c.extra.begin(), c.extra.end());
    CommandOutcome checked = runCaptured(args);
    EXPECT_EQ(checked.status, 1);
    // With --check the refusal is part of the report on standard output, not on standard error.
    EXPECT_NE(checked.out.find("refused: " + c.says), std::string::npos) << checked.out;
  }
}

TEST_F(MergeCommand, CheckShowsColumnsFieldsWarningsAndTheFirstLetter) {
  // The row stops after Town, so Amount, Salutation and Surname have no value: that is a warning,
  // not a refusal. The letter shows the results: the salutation's fallback, "You owe us ." with
  // nothing filled in, and no line for the empty second address. No field uses Surname, and the
  // report does not complain of it.
  writeFile("list.csv", "Customer Name;Address 1;Address 2;City;Amount;Salutation;Surname\nAnna;Street 1;;Town\n");
  CommandOutcome r = runCaptured({"--merge", "standard", "REMINDER", "--data", "list.csv", "--check"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "letter: REMINDER (standard library)\n"
            "address list: list.csv: 1 rows, UTF-8, semicolon\n"
            "columns: Customer Name, Address 1, Address 2, City, Amount, Salutation, Surname\n"
            "fields: DATE (built in), CUSTOMER NAME, ADDRESS 1, ADDRESS 2, CITY, SALUTATION, AMOUNT\n"
            "fields the address list lacks: none\n"
            "warning: row 1 (line 2 of list.csv) has 4 values of 7: the fields of the missing ones are empty\n"
            "letter 1 (row 1):\n"
            "The date\n\nAnna\nStreet 1\nTown\n\nDear Sir or Madam,\n\nYou owe us .\n")
      << r.out;
}

TEST_F(MergeCommand, AFilePerRowIsNamedByItsFieldsAndNeverWrittenOver) {
  // The rows cover a plain name, one that would climb out of the output directory, and an empty
  // one that needs the fallback in --name.
  writeFile("list.csv", "Customer Name,Address 1,Address 2,City,Amount,Salutation\n"
                        "Anna,1 Road,,Town,5,\n../Bob,2 Road,,Town,6,\n,3 Road,,Town,7,\n");
  CommandOutcome r = runCaptured({"--merge", "REMINDER", "--data", "list.csv", "--text", "-o", "out", "--name",
                                  "{{Customer Name|nobody}} {{City}}"});
  ASSERT_EQ(r.status, 0) << r.err;
  // In "../Bob" the leading dot and the slash each become "_" while the second dot stays, giving
  // "_._Bob", so the file lands inside out.
  EXPECT_EQ(r.out, "out/Anna Town.txt\nout/_._Bob Town.txt\nout/nobody Town.txt\n");
  // The text form opens with the title and the letter's number, then an empty line; a return arrow
  // marks each paragraph end.
  EXPECT_EQ(readFile("out/Anna Town.txt").rfind("REMINDER 1\n\nThe date\u21b5\n\u21b5\nAnna\u21b5\n", 0), 0u);
  // Written again, the names are taken: nothing is written, not even the free ones.
  fs::remove(dir / "out/nobody Town.txt");
  r = runCaptured({"--merge", "REMINDER", "--data", "list.csv", "--text", "-o", "out", "--name",
                   "{{Customer Name|nobody}} {{City}}"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("out/Anna Town.txt is there already"), std::string::npos) << r.err;
  // The third name was free again, so its absence shows that the names are checked before the
  // first file is written.
  EXPECT_FALSE(exists("out/nobody Town.txt"));
  // Two rows making one name are refused before anything is written; the row number tells them apart.
  r = runCaptured({"--merge", "REMINDER", "--data", "list.csv", "--text", "-o", "two", "--name", "{{City}}"});
  EXPECT_EQ(r.status, 1);
  // The three rows share the city Town; row 2 is the first to repeat a name already made.
  EXPECT_NE(r.err.find("row 2 makes the name Town.txt"), std::string::npos) << r.err;
  EXPECT_FALSE(exists("two/Town.txt"));
  // The list has no ROW column; the program supplies the row number itself.
  r = runCaptured({"--merge", "REMINDER", "--data", "list.csv", "--text", "-o", "two", "--name", "{{City}} {{ROW}}"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "two/Town 1.txt\ntwo/Town 2.txt\ntwo/Town 3.txt\n");
  r = runCaptured({"--merge", "REMINDER", "--data", "list.csv", "--text", "-o", "rows"});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "rows/1.txt\nrows/2.txt\nrows/3.txt\n");
  // The text form goes back in with --import as personal letters.
  r = runCaptured({"--import", "rows/1.txt", "rows/2.txt", "--to", "personal"});
  EXPECT_EQ(r.status, 0) << r.err;
  // The first line of the text file, "REMINDER 2", comes back as the title of the imported letter.
  EXPECT_NE(r.out.find("\"REMINDER 2\""), std::string::npos) << r.out;
}

TEST_F(MergeCommand, UsageMistakesAreSaidBeforeAnythingIsRead) {
  // x.csv does not exist, so status 2 with the expected message shows that the arguments are
  // judged before the list is opened.
  struct Case {
    std::vector<std::string> args;
    std::string says;
  } cases[] = {
      {{"--merge", "REMINDER", "--check"}, "--merge needs --data FILE"},
      {{"--merge", "--data", "x.csv", "--check"}, "needs the TITLE or STEM"},
      {{"--merge", "REMINDER", "--data", "x.csv"}, "needs one of --check"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--pdf"}, "this output needs -o"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--check", "--print"}, "takes one of"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--check", "--rows", "3-1"}, "--rows takes A-B"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--check", "--delimiter", "pipe"}, "--delimiter takes"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--pdf", "-o", "a.pdf", "--name", "{{A}}"}, "--name goes with"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--pdf-each", "-o", "-"}, "write files into a DIR"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--check", "--jobs", "each"}, "--jobs each goes with --print"},
      {{"--merge", "REMINDER", "--data", "x.csv", "--check", "--bogus"}, "\"--bogus\" is no option"},
  };
  for (const Case& c : cases) {
    CommandOutcome r = runCaptured(c.args);
    EXPECT_EQ(r.status, 2) << c.says;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
  // The arguments are now complete, so the run gets as far as the missing list and ends with 1.
  CommandOutcome r = runCaptured({"--merge", "REMINDER", "--data", "x.csv", "--check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(r.err.find("x.csv: no such file"), std::string::npos) << r.err;
  fs::remove_all(dir / "A");
  fs::remove(dir / "init.dat");
  // The command that just ended with 1 ends with 2 once the letters' directory and init.dat are
  // gone: the missing package is noticed before the missing list.
  EXPECT_EQ(runCaptured({"--merge", "REMINDER", "--data", "x.csv", "--check"}).status, 2);
}

// The fixture is unchanged; the separate suite name lets the printing tests be picked or left out
// with a gtest filter.
class MergePrinting : public MergeCommand {};

TEST_F(MergePrinting, OneJobForTheBatchOrOneForEachLetterAndNoneWhenRefused) {
  SKIP_WITHOUT_E2E();
  CupsServer cups({CupsQueue{"a4", "A4"}});
  // A machine without CUPS skips the test, but an installed server that does not start is a
  // failure.
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  std::vector<std::string> env = cups.environment();
  // This entry must stay last in env, as a later step replaces it through env.back().
  env.push_back("LETTERS_PRINTER=a4");
  // The job names the server took, from its job files (written out when it stops).
  auto jobNames = [&] {
    std::vector<std::string> names;
    std::vector<fs::path> controls;
    for (const auto& e : fs::directory_iterator(cups.root / "spool"))
      if (e.path().filename().string().rfind("c", 0) == 0) controls.push_back(e.path());
    // Directory iteration has no set order. CUPS pads the job numbers in its control file names
    // with zeros, so sorting by name gives the order of the jobs.
    std::sort(controls.begin(), controls.end());
    for (const fs::path& c : controls) {
      std::string bytes = readFile(c);
      size_t at = bytes.find("REMINDER (");
      // The control file is binary, so the name is cut out by its text, from "REMINDER (" up to
      // and including the next ")".
      if (at != std::string::npos) names.push_back(bytes.substr(at, bytes.find(')', at) + 1 - at));
    }
    return names;
  };

  ToolRun r = letters({"--merge", "REMINDER", "--data", fixture("customers-comma-utf8.csv"), "--print"}, env);
  ASSERT_EQ(r.status, 0) << lastErr;
  EXPECT_EQ(r.out, "REMINDER (3 letters): sent to a4\n");
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 1)) << cups.report("a4");
  auto pages = pdfPages(cups.output("a4"));
  ASSERT_EQ(pages.size(), 3u);
  EXPECT_EQ(pages[2][2], "Smith, Jane");

  r = letters({"--merge", "REMINDER", "--data", fixture("customers-tab-utf16.csv"), "--print", "--jobs", "each"}, env);
  ASSERT_EQ(r.status, 0) << lastErr;
  // The count includes the earlier job: one for the whole batch and three for the letters.
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 4)) << cups.report("a4");

  // A refused row: status 1, no job at all.
  writeFile("bad.csv", "Customer Name,Address 1,Address 2,City,Amount,Salutation\nA,B,,C,1,\nA,B,,C,1,2,3\n");
  // Row 1 is sound and only row 2 is refused. With a job for each letter, a program that checked
  // as it went would already have sent the first one.
  r = letters({"--merge", "REMINDER", "--data", "bad.csv", "--print", "--jobs", "each"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(lastErr.find("row 2 (line 3 of bad.csv) has 7 values"), std::string::npos) << lastErr;
  EXPECT_EQ(r.out, "");
  // A queue that is not there: said, nothing sent.
  env.back() = "LETTERS_PRINTER=nosuch";
  r = letters({"--merge", "REMINDER", "--data", fixture("customers-comma-utf8.csv"), "--print"}, env);
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(lastErr.find("printer not ready"), std::string::npos) << lastErr;
  // Still 1 + 3 documents, so neither the refused row nor the unknown queue sent anything.
  EXPECT_EQ(cups.documents().size(), 4u);
  // No queue named at all: --print says how to name one.
  r = letters({"--merge", "REMINDER", "--data", fixture("customers-comma-utf8.csv"), "--print"},
              {"LETTERS_PRINTER="});
  // An empty LETTERS_PRINTER counts as no queue named, which gets a different message from a queue
  // that does not exist.
  EXPECT_EQ(r.status, 1);
  EXPECT_NE(lastErr.find("--print needs a print queue"), std::string::npos) << lastErr;
  cups.stop();
  // Read after the stop, the names also show that the last run, without a queue, added no job.
  EXPECT_EQ(jobNames(), (std::vector<std::string>{"REMINDER (3 letters)", "REMINDER (letter 1 of 3)",
                                                  "REMINDER (letter 2 of 3)", "REMINDER (letter 3 of 3)"}));
}
