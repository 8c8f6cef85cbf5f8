// Printing on paper through a real print server: the program in a terminal prints letters
// through the spooler script to a private cupsd whose queues make PDF with CUPS's own
// filters, and the PDFs are read back with poppler's tools: the sheets, the text lines on
// each in order, the page numbers, the PC glyphs. Then the jobs the server refuses.
#include <fcntl.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <filesystem>
#include <sstream>
#include <thread>

#include "editor/letter_buffer.h"
#include "platform/codepage.h"
#include "support/cups_server.h"
#include "support/e2e.h"
#include "support/library_builder.h"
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

std::string collapsed(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

double attribute(const std::string& tag, const std::string& name) {
  size_t at = tag.find(name + "=\"");
  return at == std::string::npos ? 0 : std::atof(tag.c_str() + at + name.size() + 2);
}

// The pages of a PDF. The text comes from a copy made by pdftocairo: the fonts the text
// filter embeds carry no text mapping of their own.
std::vector<PdfPage> readPdf(const fs::path& pdf, const fs::path& scratch, int& sheets) {
  std::stringstream info(runTool({"pdfinfo", pdf.string()}).out);
  sheets = -1;
  for (std::string line; std::getline(info, line);)
    if (line.rfind("Pages:", 0) == 0) sheets = std::atoi(line.c_str() + 6);
  fs::path copy = scratch / "copy.pdf";
  if (runTool({"pdftocairo", "-pdf", pdf.string(), copy.string()}).status != 0) return {};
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

  // F3 and Enter on the letter at place (from 1) of the list, which shows its first page.
  void startPrinting(E2eRun& run, int place) {
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    for (int i = 1; i < place; ++i) run.keys({"Down"});
    run.keys({"F3"});
    ASSERT_TRUE(run.waitForText("READY PRINTER . . . PRESS ENTER TO PRINT"));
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

}  // namespace
