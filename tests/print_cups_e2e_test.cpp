// Printing on paper through a real print server: the program in a terminal prints letters
// through the spooler script to a private cupsd whose queues make PDF with CUPS's own
// filters, and the PDFs are read back with poppler's tools: the sheets, the text lines on
// each in order, the page numbers, the PC glyphs. Then the jobs the server refuses.
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <thread>

#include "editor/letter_buffer.h"
#include "platform/text/codepage.h"
#include "print/page_layout.h"
#include "print/printed_pages.h"
#include "support/cups_server.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/pdf_text.h"
#include "support/spooler.h"

namespace {

namespace fs = std::filesystem;

// UTF-8 text in the PC character set, as a letter file stores it (characters outside it as '?').
std::string pcBytes(std::string_view utf8) {
  std::string out;
  for (size_t i = 0; i < utf8.size();) {
    auto b = static_cast<unsigned char>(utf8[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n && i + k < utf8.size(); ++k) c = (c << 6) | (utf8[i + k] & 0x3F);
    i += n;
    char byte = '?';
    for (size_t code = 1; code < cp437Unicode.size(); ++code)
      if (cp437Unicode[code] == c) byte = static_cast<char>(code);
    out += byte;
  }
  return out;
}

// A full line of 72 columns with accented letters, box drawing and a glyph of the control
// range (byte 1): it must print as itself, in one line.
const std::string glyphText = [] {
  std::string t = "Grüße aus Köln, café ╔══╗ ║☺║ ╚══╝ ½ £";
  int columns = static_cast<int>(pcBytes(t).size());
  return t + std::string(static_cast<size_t>(textColumns - 1 - columns), '.') + "|";
}();

// "TAG line N" for the lines from..to; every other line ends a paragraph.
std::vector<std::string> taggedLines(const std::string& tag, int from, int to) {
  std::vector<std::string> v;
  for (int n = from; n <= to; ++n) v.push_back(tag + " line " + std::to_string(n));
  return v;
}
std::vector<std::string> stored(const std::vector<std::string>& texts) {
  std::vector<std::string> v;
  for (size_t i = 0; i < texts.size(); ++i)
    v.push_back(texts[i] == "-" ? topOfPageLine() : textLine(pcBytes(texts[i]), i % 2 ? paragraphMark : ' '));
  return v;
}
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

// A page of the PDF: its sheet, its text lines (blanks collapsed, empty lines left out) and
// the smallest distance of any word from the sheet's edge.
struct PdfPage {
  double width = 0, height = 0;
  std::vector<std::string> lines;
  double edge = 1e9;
};

double attribute(const std::string& tag, const std::string& name) {
  size_t at = tag.find(name + "=\"");
  return at == std::string::npos ? 0 : std::atof(tag.c_str() + at + name.size() + 2);
}

// The pages of a PDF. With repair, the text comes from a copy made by pdftocairo: the fonts
// CUPS's text filter embeds carry no text mapping of their own. The program's own PDFs are read
// as they are.
std::vector<PdfPage> readPdf(const fs::path& pdf, const fs::path& scratch, int& sheets, bool repair = true) {
  std::stringstream info(runTool({"pdfinfo", pdf.string()}).out);
  sheets = -1;
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) sheets = std::atoi(line.c_str() + 6);
  fs::path copy = repair ? scratch / "copy.pdf" : pdf;
  if (repair && runTool({"pdftocairo", "-pdf", pdf.string(), copy.string()}).status != 0) return {};
  std::vector<PdfPage> pages;
  std::string text = runTool({"pdftotext", "-layout", copy.string(), "-"}).out;
  for (size_t start = 0, end; (end = text.find('\f', start)) != std::string::npos; start = end + 1) {
    PdfPage page;
    std::stringstream lines(text.substr(start, end - start));
    for (std::string line; std::getline(lines, line);)
      if (!collapsed(line).empty()) page.lines.push_back(collapsed(line));
    pages.push_back(page);
  }
  std::string boxes = runTool({"pdftotext", "-bbox", copy.string(), "-"}).out;
  size_t p = 0;
  for (size_t at = 0; (at = boxes.find('<', at)) != std::string::npos; ++at) {
    size_t close = boxes.find('>', at);
    std::string tag = boxes.substr(at, close - at);
    if (tag.rfind("<page ", 0) == 0 && p < pages.size()) {
      pages[p].width = attribute(tag, "width");
      pages[p].height = attribute(tag, "height");
      ++p;
    } else if (tag.rfind("<word ", 0) == 0 && p > 0) {
      PdfPage& page = pages[p - 1];
      page.edge = std::min({page.edge, attribute(tag, "xMin"), attribute(tag, "yMin"),
                            page.width - attribute(tag, "xMax"), page.height - attribute(tag, "yMax")});
    }
  }
  return pages;
}

std::vector<std::string> pageLines(const std::vector<std::string>& texts, int number) {
  std::vector<std::string> v;
  for (const std::string& t : texts) v.push_back(collapsed(t));
  if (number > 0) v.push_back("Page " + std::to_string(number));
  return v;
}

// A letter to print, its place in the list, and the text lines of each sheet it gives.
struct PrintCase {
  std::string title;
  std::vector<std::string> texts;  // "-" for a top-of-page line
  std::vector<std::vector<std::string>> sheets;
};

struct Sheet {
  const char* media;
  double width, height;
};
void PrintTo(const Sheet& s, std::ostream* os) { *os << s.media; }

// F3 on the letter at place (from 1) of the list, which shows its first page: the ready prompt.
void startPrinting(E2eRun& run, int place) {
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  for (int i = 1; i < place; ++i) run.keys({"Down"});
  run.keys({"F3"});
  ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
}

// From the main menu, the print question of the standard library's first letter.
void askToPrintTheFirstLetter(E2eRun& run) {
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});
  startPrinting(run, 1);
}

class CupsEndToEnd : public LibraryTest, public ::testing::WithParamInterface<Sheet> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    fs::create_directories(dir / "tmp");
    fs::create_directories(dir / "scratch");
  }

  std::vector<std::string> spoolerEnvironment(const CupsServer& cups, const std::string& queue) {
    std::vector<std::string> env = cups.environment();
    env.push_back("LETTERS_LP_OPTIONS=-d " + queue);
    env.push_back("TMPDIR=" + (dir / "tmp").string());
    return env;
  }

};

TEST_P(CupsEndToEnd, LettersPrintAsTheProgramsPagesOnePerSheet) {
  SKIP_WITHOUT_E2E();
  const Sheet sheet = GetParam();
  const std::string queue = sheet.media == std::string("A4") ? "a4" : "letter";
  CupsServer cups({{queue, sheet.media}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;

  const std::vector<PrintCase> cases = {
      {"EMPTY", {}, {pageLines({}, 1)}},
      {"ONE LINE", {glyphText}, {pageLines({glyphText}, 1)}},
      {"FULL PAGE", taggedLines("FULL", 1, 57), {pageLines(taggedLines("FULL", 1, 57), 1)}},
      {"ONE LINE OVER",
       taggedLines("OVER", 1, 58),
       {pageLines(taggedLines("OVER", 1, 57), 1), pageLines({"OVER line 58"}, 2)}},
      {"LONGEST",
       taggedLines("LONG", 1, 99) + std::vector<std::string>{glyphText} + taggedLines("LONG", 101, 150),
       {pageLines(taggedLines("LONG", 1, 57), 1),
        pageLines(taggedLines("LONG", 58, 99) + std::vector<std::string>{glyphText} + taggedLines("LONG", 101, 114), 2),
        pageLines(taggedLines("LONG", 115, 150), 3)}},
      {"PAGE BREAKS",
       {"-", "BREAK line 2", "BREAK line 3", "-", "BREAK line 5", "-"},
       {pageLines({}, 1), pageLines({"BREAK line 2", "BREAK line 3"}, 2), pageLines({"BREAK line 5"}, 3),
        pageLines({}, 4)}},
  };
  std::vector<TestLetter> letters;
  for (const PrintCase& c : cases) letters.push_back({c.title, stored(c.texts)});
  // Pages 1 and 2 of ten lines each; F10 stops page 3.
  const std::vector<std::string> stopped =
      taggedLines("STOP", 1, 10) + std::vector<std::string>{"-"} + taggedLines("STOP", 12, 21) +
      std::vector<std::string>{"-"} + taggedLines("STOP", 23, 122);
  letters.push_back({"STOPPED", stored(stopped)});
  writeLibrary(letters);

  SpoolerRun spooler(dir, {dir.string()}, spoolerEnvironment(cups, queue), dir / "spooler.log");
  ASSERT_TRUE(spooler.ready);
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});

  int jobs = 0;
  for (size_t i = 0; i < cases.size(); ++i) {
    const PrintCase& c = cases[i];
    SCOPED_TRACE(c.title);
    fs::remove(cups.output(queue));
    startPrinting(run, static_cast<int>(i) + 1);
    run.keys({"Enter"});
    ASSERT_TRUE(cups.waitForEndedJobs(queue, ++jobs)) << cups.report(queue);
    int sheets = 0;
    std::vector<PdfPage> pages = readPdf(cups.output(queue), dir / "scratch", sheets);
    EXPECT_EQ(sheets, static_cast<int>(c.sheets.size())) << "no blank sheet, no page broken in two";
    ASSERT_EQ(pages.size(), c.sheets.size()) << cups.errorLog();
    for (size_t p = 0; p < pages.size(); ++p) {
      SCOPED_TRACE("sheet " + std::to_string(p + 1));
      EXPECT_EQ(pages[p].lines, c.sheets[p]);
      EXPECT_EQ(pages[p].width, sheet.width);
      EXPECT_EQ(pages[p].height, sheet.height);
      EXPECT_GE(pages[p].edge, 18.0) << "text inside the margins a printer can print";
    }
  }

  // The stopped job: the spooler stops reading (a slow printer) with the FIFO's buffer at
  // one page of memory, so that the program waits inside page 3 when F10 is typed. The test
  // holds the FIFO open for writing meanwhile (writing nothing), so the spooler's reading
  // goes on where it stood and the job ends when the test lets go.
  {
    SCOPED_TRACE("STOPPED");
    fs::remove(cups.output(queue));
    startPrinting(run, static_cast<int>(cases.size()) + 1);
    int holder = -1;
    for (int i = 0; i < 300 && holder < 0; ++i) {
      holder = ::open((dir / "LPT1").c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
      if (holder < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    ASSERT_GE(holder, 0);
    ASSERT_GT(::fcntl(holder, F_SETPIPE_SZ, 4096), 0);
    spooler.signalGroup(SIGSTOP);
    run.keys({"Enter"});
    int queued = 0;
    for (int i = 0; i < 200 && queued < 4096 - 80; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
      ::ioctl(holder, FIONREAD, &queued);
    }
    EXPECT_GE(queued, 4096 - 80) << "the program fills the FIFO";
    run.keys({"F10"});
    std::this_thread::sleep_for(std::chrono::milliseconds(700));
    spooler.signalGroup(SIGCONT);
    EXPECT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    ::close(holder);
    ASSERT_TRUE(cups.waitForEndedJobs(queue, ++jobs)) << cups.report(queue);
    int sheets = 0;
    std::vector<PdfPage> pages = readPdf(cups.output(queue), dir / "scratch", sheets);
    EXPECT_EQ(sheets, 3);
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0].lines, pageLines(taggedLines("STOP", 1, 10), 1));
    EXPECT_EQ(pages[1].lines, pageLines(taggedLines("STOP", 12, 21), 2));
    // Page 3: its first lines in order, up to where F10 stopped it, and no page number.
    std::vector<std::string> rest = taggedLines("STOP", 23, 122);
    ASSERT_FALSE(pages[2].lines.empty());
    EXPECT_LT(pages[2].lines.size(), rest.size());
    rest.resize(std::min(rest.size(), pages[2].lines.size()));
    EXPECT_EQ(pages[2].lines, rest);
  }
  EXPECT_EQ(readFile("spooler.log"), "");
  // Back to the main program, as a user leaves.
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_EQ(run.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sheets, CupsEndToEnd,
                         ::testing::Values(Sheet{"A4", 595, 842}, Sheet{"Letter", 612, 792}),
                         [](const auto& info) { return std::string(info.param.media); });

// The spooler and the server without the program: jobs as the program sends them.
class CupsSpooling : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    fs::create_directories(dir / "tmp");
  }
  std::vector<std::string> environment(std::vector<std::string> env, const std::string& queue) {
    env.push_back("LETTERS_LP_OPTIONS=-d " + queue);
    env.push_back("TMPDIR=" + (dir / "tmp").string());
    return env;
  }
  std::vector<fs::path> unprinted() const {
    std::vector<fs::path> files;
    if (fs::is_directory(dir / "unprinted"))
      for (const auto& e : fs::directory_iterator(dir / "unprinted")) files.push_back(e.path());
    std::sort(files.begin(), files.end());
    return files;
  }
};

// One page with one letter line, then the extra form feed.
const std::string oneLineJob = "\r\n\r\n\r\n" + textLine("Kept letter") + "\r\n" + [] {
  std::string s;
  for (int line = 5; line <= 61; ++line) s += "\r\n";
  return s;
}() + std::string(35, ' ') + "Page  1 \f\f";

TEST_F(CupsSpooling, AJobTheServerRefusesIsKeptAndPrintsAgainFromThere) {
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;

  struct Refusal {
    const char* name;
    std::vector<std::string> environment;
  };
  const Refusal refusals[] = {
      {"no server there", environment({"CUPS_SERVER=127.0.0.1:1"}, "a4")},
      {"no such queue", environment(cups.environment(), "nosuch")},
  };
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    size_t before = unprinted().size();
    SpoolerRun spooler(dir, {dir.string()}, r.environment, dir / "spooler.log");
    ASSERT_TRUE(spooler.ready);
    ASSERT_TRUE(sendPrintJob(dir, oneLineJob));
    // The spooler says where the job is once it is there.
    auto said = [&] {
      return unprinted().size() > before && readFile("spooler.log").find(unprinted().back().string()) != std::string::npos;
    };
    for (int i = 0; i < 500 && !said(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    ASSERT_TRUE(said()) << readFile("spooler.log");
    ASSERT_EQ(unprinted().size(), before + 1);
    EXPECT_EQ(readFile("unprinted/" + unprinted().back().filename().string()), oneLineJob);
  }

  // Printed again as the spooler's message says: into LPT1 while it runs.
  SpoolerRun spooler(dir, {dir.string()}, environment(cups.environment(), "a4"), dir / "spooler.log");
  ASSERT_TRUE(spooler.ready);
  int jobs = 0;
  for (const fs::path& kept : unprinted()) {
    SCOPED_TRACE(kept.filename().string());
    fs::remove(cups.output("a4"));
    ASSERT_TRUE(sendPrintJob(dir, readFile("unprinted/" + kept.filename().string())));
    ASSERT_TRUE(cups.waitForEndedJobs("a4", ++jobs))
        << "spooler log:\n" << readFile("spooler.log") << cups.report("a4");
    int sheets = 0;
    fs::create_directories(dir / "scratch");
    std::vector<PdfPage> pages = readPdf(cups.output("a4"), dir / "scratch", sheets);
    EXPECT_EQ(sheets, 1);
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_EQ(pages[0].lines, pageLines({"Kept letter"}, 1));
  }
}


// ---- Printing straight to a queue (LETTERS_PRINTER): the program's own PDF, through libcups.

// A letter of every glyph of the PC character set: each byte, those a printer takes as line and
// page ends (10, 12, 13) among them, 72 to a line, and a bar after the last (byte 255 is a
// no-break space, which no text reader keeps at the end of a line).
std::vector<std::string> everyGlyph() {
  std::string bytes;
  for (int b = 1; b < 256; ++b) bytes += static_cast<char>(b);
  bytes += '|';
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size(); at += textColumns) lines.push_back(textLine(bytes.substr(at, textColumns)));
  return lines;
}

// The text lines of each sheet of the program's output for a letter as stored, blanks collapsed
// (pdftotext writes the no-break space, byte 255, as a blank).
std::vector<std::vector<std::string>> sheetTexts(const std::string& output) {
  std::vector<std::vector<std::string>> sheets;
  for (const PrintedSheet& sheet : printedSheets(output)) {
    std::vector<std::string> lines;
    for (std::string line : sheet.lines) {
      std::replace(line.begin(), line.end(), '\xFF', ' ');
      if (!collapsed(printedText(line)).empty()) lines.push_back(collapsed(printedText(line)));
    }
    sheets.push_back(lines);
  }
  return sheets;
}

std::string outputOf(const std::vector<std::string>& stored) {
  LetterBuffer letter;
  for (size_t i = 0; i < stored.size(); ++i) letter.line(static_cast<int>(i) + 1) = stored[i];
  return letterPrinterOutput(letter, static_cast<int>(stored.size()), true);
}

// The pages of a PDF of the program against the program's output it was drawn from: the
// sheets, their size, and every text line read back with no repair.
void expectPdfOf(const fs::path& pdf, const fs::path& scratch, const std::string& output, const Sheet& sheet) {
  int sheets = 0;
  std::vector<PdfPage> pages = readPdf(pdf, scratch, sheets, false);
  std::vector<std::vector<std::string>> expected = sheetTexts(output);
  EXPECT_EQ(sheets, static_cast<int>(expected.size())) << "one sheet for each page, no blank sheet";
  ASSERT_EQ(pages.size(), expected.size());
  for (size_t p = 0; p < pages.size(); ++p) {
    SCOPED_TRACE("sheet " + std::to_string(p + 1));
    EXPECT_EQ(pages[p].lines, expected[p]);
    EXPECT_NEAR(pages[p].width, sheet.width, 0.5);
    EXPECT_NEAR(pages[p].height, sheet.height, 0.5);
    EXPECT_GE(pages[p].edge, 18.0) << "text inside the margins a printer can print";
  }
}

class DirectPrinting : public CupsEndToEnd {};

// The program printing to a queue of a private server, without the spooler.
class QueuePrinting : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    fs::create_directories(dir / "scratch");
  }
};

TEST_P(DirectPrinting, EachPrintIsOneJobOfTheProgramsOwnPdf) {
  SKIP_WITHOUT_E2E();
  const Sheet sheet = GetParam();
  const std::string queue = sheet.media == std::string("A4") ? "a4" : "letter";
  CupsServer cups({{queue, sheet.media}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;

  const std::vector<TestLetter> letters = {
      {"EMPTY", {}},
      {"EVERY GLYPH", everyGlyph()},
      {"ONE LINE", stored({glyphText})},
      {"FULL PAGE", stored(taggedLines("FULL", 1, 57))},
      {"ONE LINE OVER", stored(taggedLines("OVER", 1, 58))},
      {"LONGEST", stored(taggedLines("LONG", 1, 99) + std::vector<std::string>{glyphText} + taggedLines("LONG", 101, 150))},
      {"PAGE BREAKS", stored({"-", "BREAK line 2", "BREAK line 3", "-", "BREAK line 5", "-"})},
  };
  writeLibrary(letters);
  std::vector<std::string> env = cups.environment();
  env.push_back("LETTERS_PRINTER=" + queue);
  E2eRun run(dir, env);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});
  for (size_t i = 0; i < letters.size(); ++i) {
    SCOPED_TRACE(letters[i].title);
    startPrinting(run, static_cast<int>(i) + 1);
    run.keys({"Enter"});
    ASSERT_TRUE(cups.waitForEndedJobs(queue, static_cast<int>(i) + 1)) << cups.report(queue);
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    expectPdfOf(cups.output(queue), dir / "scratch", outputOf(letters[i].lines), sheet);
    EXPECT_EQ(cups.documents().size(), i + 1);
    if (!cups.documents().empty()) {
      EXPECT_EQ(readFile(cups.documents().back()).rfind("%PDF-", 0), 0u);
    }
  }
  EXPECT_FALSE(fs::exists(dir / "LPT1")) << "LPT1 is not used while a queue is named";
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_EQ(run.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Sheets, DirectPrinting,
                         ::testing::Values(Sheet{"A4", 595.28, 841.89}, Sheet{"Letter", 612, 792}),
                         [](const auto& info) { return std::string(info.param.media); });

TEST_F(QueuePrinting, TwoInstancesPrintingAtOnceMakeTwoWholeJobs) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  const std::vector<TestLetter> letters = {{"FIRST", stored(taggedLines("FIRST", 1, 150))},
                                           {"SECOND", stored(taggedLines("SECOND", 1, 120))}};
  writeLibrary(letters);
  std::vector<std::string> env = cups.environment();
  env.push_back("LETTERS_PRINTER=default");
  ASSERT_EQ(runTool({"lpadmin", "-d", "a4"}, cups.environment()).status, 0);
  E2eRun one(dir, env), two(dir, env);
  for (E2eRun* run : {&one, &two}) {
    ASSERT_TRUE(run->waitForText("MANAGEMENT MENU"));
    run->keys({"1", "Enter"});
    ASSERT_TRUE(run->waitForText("Select a form or letter and press Enter."));
  }
  two.keys({"Down"});
  for (E2eRun* run : {&one, &two}) {
    run->keys({"F3"});
    ASSERT_TRUE(run->waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
  }
  one.keys({"Enter"});
  two.keys({"Enter"});
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 2)) << cups.report("a4");
  std::vector<fs::path> documents = cups.documents();
  ASSERT_EQ(documents.size(), 2u);
  // Each job is one letter whole, whichever came first.
  std::vector<std::vector<std::string>> first, second;
  for (const fs::path& d : documents) {
    int sheets = 0;
    std::vector<PdfPage> pages = readPdf(d, dir / "scratch", sheets, false);
    std::vector<std::vector<std::string>> texts;
    for (const PdfPage& p : pages) texts.push_back(p.lines);
    (texts.empty() || texts[0].empty() || texts[0][0].rfind("FIRST", 0) == 0 ? first : second) = texts;
  }
  EXPECT_EQ(first, sheetTexts(outputOf(letters[0].lines)));
  EXPECT_EQ(second, sheetTexts(outputOf(letters[1].lines)));
}


// The print helpers at work in a package directory, whoever their parent is now.
int helpersIn(const fs::path& dir) {
  int count = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator("/proc", ec)) {
    std::ifstream comm(e.path() / "comm");
    std::string name;
    if (!(comm >> name) || name != "letters-print") continue;
    if (fs::equivalent(fs::read_symlink(e.path() / "cwd", ec), dir, ec)) ++count;
  }
  return count;
}

bool waitForHelpers(const fs::path& dir, int count, int timeoutMs) {
  for (auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);;) {
    if (helpersIn(dir) == count) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

// Enter at the print question while the server is held: the helper is started and waits on it.
void printWithTheServerHeld(E2eRun& run, const CupsServer& cups, const fs::path& dir) {
  ASSERT_EQ(::kill(cups.pid, SIGSTOP), 0);
  run.keys({"Enter"});
  ASSERT_TRUE(waitForHelpers(dir, 1, 5000));
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the helper waits on the server
}

// Then the program held where it waits for the job, and the server let go until it has made
// it; program is the program's pid.
void holdTheProgramUntilTheJobIsMade(E2eRun& run, const CupsServer& cups, int& program) {
  program = run.pid();
  ASSERT_GT(program, 0);
  ASSERT_EQ(::kill(program, SIGSTOP), 0);
  ASSERT_EQ(::kill(cups.pid, SIGCONT), 0);
  bool made = false;
  for (int i = 0; i < 250 && !made; ++i, std::this_thread::sleep_for(std::chrono::milliseconds(20)))
    made = !runTool({"lpstat", "-o", "a4"}, cups.environment()).out.empty();
  ASSERT_TRUE(made) << cups.report("a4");
}

// The program ended in the middle of a job: killed or told to end while the job is being
// created on a server slow to answer, or killed once the job is created and before its end.
// The job is cancelled, nothing is printed, and the helper ends on its own.
TEST_F(QueuePrinting, AProgramEndedInTheMiddleOfAJobLeavesNoJobAndNoHelper) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  writeLibrary({{"KEPT", stored(taggedLines("KEPT", 1, 80))}});
  std::vector<std::string> env = cups.environment();
  env.push_back("LETTERS_PRINTER=a4");
  // The server paused takes connections and answers nothing until resumed.
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{cups.pid};
  struct Ending {
    const char* name;
    int sig;
    bool created;  // the job exists on the server when the program ends
  };
  const Ending endings[] = {{"killed while the job is created", SIGKILL, false},
                            {"told to end while the job is created", SIGTERM, false},
                            {"killed between the job's start and its end", SIGKILL, true}};
  for (const Ending& e : endings) {
    SCOPED_TRACE(e.name);
    E2eRun run(dir, env);
    askToPrintTheFirstLetter(run);
    ASSERT_NO_FATAL_FAILURE(printWithTheServerHeld(run, cups, dir));
    if (e.created) {
      // The program held where it waits for the job; the server makes it.
      int program = -1;
      ASSERT_NO_FATAL_FAILURE(holdTheProgramUntilTheJobIsMade(run, cups, program));
    }
    run.signal(e.sig);
    EXPECT_TRUE(run.waitForExit(5000).has_value());
    ASSERT_EQ(::kill(cups.pid, SIGCONT), 0);
    EXPECT_TRUE(waitForHelpers(dir, 0, 20000)) << "a helper outlived its job";
    ASSERT_TRUE(cups.waitForEndedJobs("a4", e.created ? 1 : 0)) << cups.report("a4");
    EXPECT_TRUE(cups.documents().empty()) << "nothing printed";
  }
}

// The printer's error box, with the server's reason on the row under the legend.
void expectPrinterBox(E2eRun& run, const std::string& reason) {
  std::string line;
  for (int i = 0; i < 52; ++i) line += "═";
  EXPECT_NE(run.row(18).find("╔" + line + "╗"), std::string::npos);
  EXPECT_NE(run.row(19).find("║ Your printer is off or not ready to print. Correct ║"), std::string::npos);
  EXPECT_NE(run.row(20).find("║ the error and try again.                           ║"), std::string::npos);
  EXPECT_NE(run.row(21).find("║" + std::string(52, ' ') + "║"), std::string::npos);
  EXPECT_NE(run.row(22).find("Press ENTER to retry or Esc to return to MAIN MENU"), std::string::npos);
  std::string shown = " Printer: " + reason;
  shown.resize(std::max<size_t>(shown.size(), 80), ' ');
  EXPECT_EQ(run.row(24), shown);
  std::vector<std::vector<E2eCell>> cells = run.cells();
  EXPECT_EQ(cells[23][1].fg, 15);
  EXPECT_EQ(cells[23][1].bg, 1);
}

TEST_F(QueuePrinting, ARefusedJobShowsTheServersReasonAndPrintsOnceMended) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  writeLibrary({{"KEPT", stored({"Kept letter"})}});

  struct Refusal {
    const char* name;
    std::string queue;
    std::vector<std::string> breaks, mends;  // lpadmin-style commands for the queue
    std::string reason;
  };
  const std::string server = "127.0.0.1:" + std::to_string(cups.port);
  const Refusal refusals[] = {
      {"no such queue", "nosuch", {}, {}, "the print server " + server + " has no queue \"nosuch\""},
      {"queue disabled", "a4", {"cupsdisable", "-r", "Paper jam in tray 2", "a4"}, {"cupsenable", "a4"},
       "queue \"a4\" is stopped: Paper jam in tray 2"},
      {"queue rejecting", "a4", {"cupsreject", "-r", "Closed for the night", "a4"}, {"cupsaccept", "a4"},
       "queue \"a4\" is not accepting jobs: Closed for the night"},
  };
  int jobs = 0;
  for (const Refusal& r : refusals) {
    SCOPED_TRACE(r.name);
    if (!r.breaks.empty()) {
      ASSERT_EQ(runTool(r.breaks, cups.environment()).status, 0);
    }
    std::vector<std::string> env = cups.environment();
    env.push_back("LETTERS_PRINTER=" + r.queue);
    E2eRun run(dir, env);
    askToPrintTheFirstLetter(run);
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText("Your printer is off or not ready to print.")) << cups.errorLog();
    expectPrinterBox(run, r.reason);
    EXPECT_EQ(cups.documents().size(), static_cast<size_t>(jobs)) << "nothing sent";
    // Mended while the box stands: Enter, and the same print goes through once.
    if (!r.mends.empty()) {
      ASSERT_EQ(runTool(r.mends, cups.environment()).status, 0);
      run.keys({"Enter"});
      askToPrintTheFirstLetter(run);
      run.keys({"Enter"});
      ASSERT_TRUE(cups.waitForEndedJobs("a4", ++jobs)) << cups.report("a4");
      ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
      EXPECT_EQ(cups.documents().size(), static_cast<size_t>(jobs));
      EXPECT_EQ(run.row(24), std::string(80, ' '));
    }
  }

  // The server stopped: not reachable.
  cups.stop();
  std::vector<std::string> env = cups.environment();
  env.push_back("LETTERS_PRINTER=a4");
  E2eRun run(dir, env);
  askToPrintTheFirstLetter(run);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Your printer is off or not ready to print."));
  expectPrinterBox(run, "the print server " + server + " cannot be reached");
}

// A print server that takes the connection and never answers: a socket listening on loopback
// that nobody accepts from (the kernel completes the connection), and cupsd held with SIGSTOP.
struct SilentServer {
  int fd = -1;
  int port = 0;
  SilentServer() {
    fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof a;
    if (fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && ::listen(fd, 16) == 0 &&
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
      port = ntohs(a.sin_port);
  }
  ~SilentServer() {
    if (fd >= 0) ::close(fd);
  }
};

// F10 or Esc typed while the helper waits for the server: the list is back within half a second,
// the helper has ended, and nothing reaches the server afterwards. Left alone, the wait ends after
// 10 s with the printer box saying that the server does not answer.
TEST_F(QueuePrinting, ASilentServerIsStoppedAtOnceAndGivenUpAfterTenSeconds) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  SilentServer silent;
  ASSERT_GT(silent.port, 0);
  writeLibrary({{"KEPT", stored(taggedLines("KEPT", 1, 80))}});
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{cups.pid};
  using Clock = std::chrono::steady_clock;
  const std::string silentServer = "127.0.0.1:" + std::to_string(silent.port);
  struct Stop {
    const char* name;
    const char* key;
    bool paused;  // the real server held, else the socket that never accepts
  };
  for (const Stop& s : {Stop{"F10, a socket", "F10", false}, Stop{"Esc, a socket", "Escape", false},
                        Stop{"F10, cupsd held", "F10", true}, Stop{"Esc, cupsd held", "Escape", true}}) {
    SCOPED_TRACE(s.name);
    std::vector<std::string> env =
        s.paused ? cups.environment() : std::vector<std::string>{"CUPS_SERVER=" + silentServer};
    env.push_back("LETTERS_PRINTER=a4");
    E2eRun run(dir, env);
    askToPrintTheFirstLetter(run);
    if (s.paused) {
      ASSERT_EQ(::kill(cups.pid, SIGSTOP), 0);
    }
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText("PRINTING . . . PRESS"));
    ASSERT_TRUE(waitForHelpers(dir, 1, 5000));
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // the helper waits on the server
    const auto typed = Clock::now();
    run.keys({s.key});
    ASSERT_TRUE(run.waitForTextGone("PRINTING . . . PRESS", 2000));
    EXPECT_LE(Clock::now() - typed, std::chrono::milliseconds(500));
    EXPECT_TRUE(waitForHelpers(dir, 0, 500)) << "the helper ends with the print";
    EXPECT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    if (s.paused) {
      ASSERT_EQ(::kill(cups.pid, SIGCONT), 0);
      std::this_thread::sleep_for(std::chrono::milliseconds(500));
      EXPECT_EQ(runTool({"lpstat", "-W", "all", "-o", "a4"}, cups.environment()).out, "") << "no job made";
      EXPECT_TRUE(cups.documents().empty()) << "nothing printed";
    }
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"Escape"});
    EXPECT_EQ(run.waitForExit(), 0);
  }

  // Left alone: the printer box after 10 seconds, with the reason.
  E2eRun run(dir, {"CUPS_SERVER=" + silentServer, "LETTERS_PRINTER=a4"});
  askToPrintTheFirstLetter(run);
  const auto started = Clock::now();
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Your printer is off or not ready to print.", 15000));
  const auto waited = Clock::now() - started;
  EXPECT_GE(waited, std::chrono::milliseconds(9500));
  EXPECT_LE(waited, std::chrono::milliseconds(11500));
  expectPrinterBox(run, "the print server " + silentServer + " does not answer (waited 10 s)");
}

// The pages of a PDF as poppler reads them: the size of each page, and each word with its
// place (points from the page's top left corner).
struct PlacedWord {
  std::string text;
  double x = 0, y = 0;
};
struct MeasuredPage {
  double width = 0, height = 0;
  std::vector<PlacedWord> words;
};
std::vector<MeasuredPage> measuredPages(const fs::path& pdf) {
  std::vector<MeasuredPage> pages;
  std::string boxes = runTool({"pdftotext", "-bbox", pdf.string(), "-"}).out;
  for (size_t at = 0; (at = boxes.find('<', at)) != std::string::npos; ++at) {
    size_t close = boxes.find('>', at);
    std::string tag = boxes.substr(at, close - at);
    if (tag.rfind("<page ", 0) == 0) {
      pages.push_back({attribute(tag, "width"), attribute(tag, "height"), {}});
    } else if (tag.rfind("<word ", 0) == 0 && !pages.empty()) {
      size_t end = boxes.find("</word>", close);
      pages.back().words.push_back(
          {boxes.substr(close + 1, end - close - 1), attribute(tag, "xMin"), attribute(tag, "yMin")});
    }
  }
  return pages;
}

// The paper of a job is what the queue says it prints on, whichever way the queue was made, and
// the PDF the server receives has that size exactly, with the program's 10 characters and 6
// lines to the inch on it.
TEST_F(QueuePrinting, TheJobsPaperIsTheQueuesOwn) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"first", "Letter"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  const std::string a4 = "iso_a4_210x297mm";
  struct Made {
    const char* name;
    std::vector<std::string> lpadmin;
    Sheet sheet;
  };
  std::vector<Made> queues = {
      {"ppd-a4", {"-P", cups.ppdFile("A4").string()}, {"A4", 595.28, 841.89}},
      {"ppd-letter", {"-P", cups.ppdFile("Letter").string()}, {"Letter", 612, 792}},
      {"option-a4", {"-P", cups.ppdFile("Letter").string(), "-o", "media-default=" + a4}, {"A4", 595.28, 841.89}},
      // A queue that says nothing of its paper: the machine's (PAPERSIZE below).
      {"raw", {"-m", "raw"}, {"Legal", 612, 1008}},
  };
  for (const Made& q : queues) {
    std::string why;
    ASSERT_TRUE(cups.addQueue(q.name, q.lpadmin, why)) << q.name << ": " << why;
  }
  // The server's default queue, as LETTERS_PRINTER=default names it.
  ASSERT_EQ(runTool({"lpadmin", "-d", "ppd-a4"}, cups.environment()).status, 0);
  queues.push_back({"default", {}, {"A4", 595.28, 841.89}});
  writeLibrary({{"MEASURED", stored({"ABCDEFGHIJ KLMNOPQRST", "second line", "third line"})}});
  int documents = 0;
  for (const Made& q : queues) {
    SCOPED_TRACE(q.name);
    std::vector<std::string> env = cups.environment();
    env.push_back("LETTERS_PRINTER=" + std::string(q.name));
    env.push_back("PAPERSIZE=legal");  // the machine's paper, which a queue's own overrides
    E2eRun run(dir, env);
    askToPrintTheFirstLetter(run);
    run.keys({"Enter"});
    // The server has the document once the program is back at the list (whether the printer
    // behind the queue takes it is the server's business).
    ASSERT_TRUE(run.waitForTextGone("PRINTING . . . PRESS", 10000)) << cups.report(q.name);
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    ASSERT_EQ(cups.documents().size(), static_cast<size_t>(++documents)) << cups.report(q.name);
    std::vector<MeasuredPage> pages = measuredPages(cups.documents().back());
    ASSERT_EQ(pages.size(), 1u);
    EXPECT_NEAR(pages[0].width, q.sheet.width, 0.5);
    EXPECT_NEAR(pages[0].height, q.sheet.height, 0.5);
    std::map<std::string, PlacedWord> at;
    for (const PlacedWord& w : pages[0].words) at[w.text] = w;
    ASSERT_TRUE(at.count("ABCDEFGHIJ") && at.count("KLMNOPQRST") && at.count("second") && at.count("third"));
    EXPECT_NEAR(at["KLMNOPQRST"].x - at["ABCDEFGHIJ"].x, 11 * 7.2, 0.2) << "10 characters to the inch";
    EXPECT_NEAR(at["third"].y - at["second"].y, 12, 0.2) << "6 lines to the inch";
    EXPECT_NEAR(at["second"].y - at["ABCDEFGHIJ"].y, 12, 0.2);
    runTool({"cancel", "-a"}, cups.environment());  // a printer behind a queue may never take it
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"Escape"});
    EXPECT_EQ(run.waitForExit(), 0);
  }
}

// Enter in the editor's preview prints the letter as the editor holds it, unsaved changes and
// all, as one job; the letter file is left as it was, and the editor goes on with the letter.
// At the list's print question, Ctrl+P and Enter print the letter as stored.
TEST_F(QueuePrinting, ThePreviewPrintsWhatTheEditorHolds) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  writeLibrary({{"KEPT", stored({"Stored first line", "Stored second line"})}});
  const std::string stored = readFile(drive() + context().letterStem + "1.LET");
  std::vector<std::string> env = cups.environment();
  env.push_back("LETTERS_PRINTER=a4");
  E2eRun run(dir, env);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("L= 1 C= 1"));
  run.text("Edited");
  ASSERT_TRUE(run.waitForText("L= 1 C= 7"));
  run.keys({"C-p"});
  ASSERT_TRUE(run.waitForText("PAGE 1 OF 1"));
  EXPECT_NE(run.row(5).find("Edited first line"), std::string::npos) << run.row(5);
  // The overview: the page in braille, a dot for each printed character (UTF-8 here).
  run.keys({"Tab"});
  ASSERT_TRUE(run.waitForText("OVERVIEW"));
  const std::string top = run.row(4);
  EXPECT_TRUE(top.find("\xE2\xA3") != std::string::npos || top.find("\xE2\xA2") != std::string::npos ||
              top.find("\xE2\xA1") != std::string::npos)
      << top;
  run.keys({"Tab"});
  ASSERT_TRUE(run.waitForText("PREVIEW"));
  // Enter: the print question, naming the printer; Enter again prints.
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
  EXPECT_NE(run.row(22).find("PRINTER: QUEUE a4"), std::string::npos) << run.row(22);
  run.keys({"Enter"});
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 1)) << cups.report("a4");
  ASSERT_TRUE(run.waitForText("L= 1 C= 7")) << "back in the editor";
  ASSERT_EQ(cups.documents().size(), 1u);
  int sheets = 0;
  std::vector<PdfPage> pages = readPdf(cups.documents().back(), dir / "scratch", sheets, false);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].lines, pageLines({"Edited first line", "Stored second line"}, 1));
  EXPECT_EQ(readFile(drive() + context().letterStem + "1.LET"), stored) << "nothing saved";

  // Esc Esc leaves the editor without saving; at the list's question the preview shows the stored letter.
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("To cancel all changes and exit press"));
  run.keys({"Escape"});
  startPrinting(run, 1);
  run.keys({"C-p"});
  ASSERT_TRUE(run.waitForText("PAGE 1 OF 1"));
  EXPECT_NE(run.row(5).find("Stored first line"), std::string::npos) << run.row(5);
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
  run.keys({"C-p"});
  ASSERT_TRUE(run.waitForText("PAGE 1 OF 1"));
  run.keys({"Enter"});
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 2)) << cups.report("a4");
  ASSERT_EQ(cups.documents().size(), 2u);
  pages = readPdf(cups.documents().back(), dir / "scratch", sheets, false);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].lines, pageLines({"Stored first line", "Stored second line"}, 1));
}

// One attribute of every job of a queue as the server keeps it ("copies (integer) = 3" gives
// "3 "), in the order of the jobs.
std::string jobAttribute(const CupsServer& cups, const std::string& queue, const fs::path& scratch,
                         const std::string& attribute) {
  const fs::path file = scratch / (attribute + ".test");
  {
    std::ofstream out(file);
    out << "{\n NAME \"" << attribute << "\"\n OPERATION Get-Jobs\n GROUP operation-attributes-tag\n"
           " ATTR charset attributes-charset utf-8\n ATTR language attributes-natural-language en\n"
           " ATTR uri printer-uri $uri\n ATTR keyword which-jobs all\n"
           " ATTR keyword requested-attributes job-id,"
        << attribute << "\n STATUS successful-ok\n DISPLAY " << attribute << "\n}\n";
  }
  std::string uri = "ipp://127.0.0.1:" + std::to_string(cups.port) + "/printers/" + queue;
  std::string out = runTool({"ipptool", "-t", uri, file.string()}, cups.environment()).out;
  std::string values;
  std::stringstream lines(out);
  for (std::string line; std::getline(lines, line);)
    if (line.find(attribute) != std::string::npos && line.find('=') != std::string::npos)
      values += collapsed(line.substr(line.find('=') + 1)) + " ";
  return values;
}

// The copies attribute of each job of a queue.
std::string jobCopies(const CupsServer& cups, const std::string& queue, const fs::path& scratch) {
  return jobAttribute(cups, queue, scratch, "copies");
}

// The printer and copies are chosen at the print question: Down offers the server's queues, LPT1
// and a PDF file; digits set the copies. A queue gets one job with the copies attribute, LPT1 the
// pages again for each copy; the choice is there again in the next run, for this package.
TEST_F(QueuePrinting, ThePrinterAndCopiesAreChosenAtThePrintQuestionAndKept) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}, {"other", "Letter"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  if (runTool({"ipptool", "-h"}).status < 0) GTEST_SKIP() << "ipptool is missing";
  writeLibrary({{"KEPT", stored({"Kept letter"})}});
  const std::string output = outputOf(stored({"Kept letter"}));
  auto chooseAndPrint = [&](E2eRun& run, const std::string& printer, const std::string& copies) {
    startPrinting(run, 1);
    for (int i = 0; i < 8 && run.row(22).find("PRINTER: " + printer + " ") == std::string::npos; ++i) {
      const std::string before = run.row(22);
      run.keys({"Down"});
      for (int j = 0; j < 100 && run.row(22) == before; ++j) std::this_thread::sleep_for(std::chrono::milliseconds(20));
      ASSERT_EQ(run.row(22).find("ASKING"), std::string::npos);
    }
    ASSERT_NE(run.row(22).find("PRINTER: " + printer + " "), std::string::npos) << run.row(22);
    run.text(copies);
    ASSERT_TRUE(run.waitForText("COPIES: " + std::string(2 - copies.size(), ' ') + copies));
    run.keys({"Enter"});
  };
  // Back out of the program from the list.
  const auto leave = [](E2eRun& run) {
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"Escape"});
    EXPECT_EQ(run.waitForExit(), 0);
  };
  {
    E2eRun run(dir, cups.environment());
    askToPrintTheFirstLetter(run);
    EXPECT_NE(run.row(22).find("PRINTER: LPT1 "), std::string::npos) << "the default" << run.row(22);
    run.keys({"Escape"});
    chooseAndPrint(run, "QUEUE other", "3");
    ASSERT_TRUE(cups.waitForEndedJobs("other", 1)) << cups.report("other");
    EXPECT_EQ(cups.documents().size(), 1u) << "one job";
    EXPECT_EQ(jobCopies(cups, "other", dir / "scratch"), "3 ");
    EXPECT_FALSE(fs::exists(dir / "LPT1"));
    leave(run);
  }
  {
    E2eRun run(dir, cups.environment());
    askToPrintTheFirstLetter(run);
    EXPECT_NE(run.row(22).find("PRINTER: QUEUE other "), std::string::npos) << "kept" << run.row(22);
    EXPECT_NE(run.row(22).find("COPIES:  3"), std::string::npos) << run.row(22);
    run.keys({"Escape"});
    chooseAndPrint(run, "LPT1", "2");
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    for (int i = 0; i < 100 && readFile("LPT1").size() < 2 * output.size(); ++i)
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(readFile("LPT1"), output + output) << "the pages twice";
    leave(run);
  }
  E2eRun run(dir, cups.environment());
  askToPrintTheFirstLetter(run);
  EXPECT_NE(run.row(22).find("PRINTER: LPT1 "), std::string::npos) << run.row(22);
  EXPECT_NE(run.row(22).find("COPIES:  2"), std::string::npos) << run.row(22);
  // A PDF file in the package directory, named for the letter.
  run.keys({"Escape"});
  chooseAndPrint(run, "PDF FILE " + context().letterStem + "1.pdf", "1");
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  const fs::path pdf = dir / (context().letterStem + "1.pdf");
  for (int i = 0; i < 250 && !fs::exists(pdf); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(pdf));
  EXPECT_EQ(readFile(pdf.filename().string()).rfind("%PDF-", 0), 0u);
  int sheets = 0;
  std::vector<PdfPage> pages = readPdf(pdf, dir / "scratch", sheets, false);
  ASSERT_EQ(pages.size(), 1u);
  EXPECT_EQ(pages[0].lines, pageLines({"Kept letter"}, 1));
}

// The state of every job of a queue by name (pending, processing, canceled, aborted, completed).
std::string jobStates(const CupsServer& cups, const std::string& queue, const fs::path& scratch) {
  return jobAttribute(cups, queue, scratch, "job-state");
}

// F10 while the program waits for the server to take the pages, the server having stopped
// answering with the job made: the list is back at once, the helper has ended, and once the
// server goes on the job is cancelled, not printed.
TEST_F(QueuePrinting, AStopWhileTheServerHoldsThePagesCancelsTheJob) {
  SKIP_WITHOUT_E2E();
  CupsServer cups(std::vector<CupsQueue>{{"a4", "A4"}});
  if (!cups.installed()) GTEST_SKIP() << cups.problem;
  ASSERT_TRUE(cups.running()) << cups.problem;
  if (runTool({"ipptool", "-h"}).status < 0) GTEST_SKIP() << "ipptool is missing";
  writeLibrary({{"KEPT", stored(taggedLines("KEPT", 1, 80))}});
  struct Resume {
    pid_t pid;
    ~Resume() { ::kill(pid, SIGCONT); }
  } resume{cups.pid};
  std::vector<std::string> env = cups.environment();
  env.push_back("LETTERS_PRINTER=a4");
  E2eRun run(dir, env);
  askToPrintTheFirstLetter(run);
  // The program held until the job is made, then the server held and the program let go: it
  // sends the pages and waits for the server to take them.
  ASSERT_NO_FATAL_FAILURE(printWithTheServerHeld(run, cups, dir));
  int program = -1;
  ASSERT_NO_FATAL_FAILURE(holdTheProgramUntilTheJobIsMade(run, cups, program));
  ASSERT_EQ(::kill(cups.pid, SIGSTOP), 0);
  ASSERT_EQ(::kill(program, SIGCONT), 0);
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));  // pages drawn and sent; no answer
  ASSERT_TRUE(run.waitForText("PRINTING . . . PRESS", 100)) << "still waiting for the server";
  const auto typed = std::chrono::steady_clock::now();
  run.keys({"F10"});
  ASSERT_TRUE(run.waitForTextGone("PRINTING . . . PRESS", 2000));
  EXPECT_LE(std::chrono::steady_clock::now() - typed, std::chrono::milliseconds(500));
  EXPECT_TRUE(waitForHelpers(dir, 0, 500));
  ASSERT_EQ(::kill(cups.pid, SIGCONT), 0);
  ASSERT_TRUE(cups.waitForEndedJobs("a4", 1)) << cups.report("a4");
  EXPECT_EQ(jobStates(cups, "a4", dir / "scratch"), "canceled ");
  // The queue's device may have been opened before the cancel came: it holds nothing.
  EXPECT_TRUE(!fs::exists(cups.output("a4")) || fs::file_size(cups.output("a4")) == 0) << "nothing printed";
}

}  // namespace
