// The preview: its pages are the pages --pdf makes of the same letter (read back with pdftotext),
// page by page; the overview's miniature; Esc gives the editor's screen back as it was.
#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/terminal/console.h"
#include "print/page_layout.h"
#include "print/preview.h"
#include "print/print_helper.h"
#include "print/printed_pages.h"
#include "support/editor_fixture.h"
#include "support/pdf_text.h"
#include "support/spooler.h"

namespace {
using PreviewTest = EditorTest;

// The text of each page of the PDF --pdf makes of the letter: blanks collapsed, empty lines out.
std::vector<std::vector<std::string>> pdfPagesOf(const LetterBuffer& letter, int lines, const std::string& scratch) {
  std::string pdf, why;
  EXPECT_TRUE(runPrintHelper({"--pdf", "--title", "T"}, letterPrinterOutput(letter, lines, true), pdf, why)) << why;
  {
    std::ofstream out(scratch, std::ios::binary);
    out << pdf;
  }
  return pdfTextPages(scratch);
}

struct PreviewCase {
  const char* name;
  int lines;
  std::vector<int> breaks;
};

TEST_F(PreviewTest, ItsPagesAreThePagesThePdfHas) {
  if (runTool({"pdftotext", "-v"}).status < 0) GTEST_SKIP() << "pdftotext (poppler-utils) is missing";
  for (const PreviewCase& c : {PreviewCase{"one line", 1, {}}, PreviewCase{"three lines and a break", 3, {2}},
                               PreviewCase{"150 lines and breaks", 150, {30, 31, 120}}}) {
    SCOPED_TRACE(c.name);
    program().letter.clear();
    for (int n = 1; n <= c.lines; ++n) setLine(n, "Line " + std::to_string(n) + " \x81 of it", n % 3 ? ' ' : paragraphMark);
    for (int n : c.breaks) program().letter.line(n) = topOfPageLine();
    const std::vector<std::vector<std::string>> expected =
        pdfPagesOf(program().letter, c.lines, (dir / "preview.pdf").string());
    ASSERT_FALSE(expected.empty());

    // Each page read from the preview: from its top, 23 lines down, and its end; then Esc.
    std::vector<std::map<int, std::string>> seen;
    int scroll = 0;
    std::vector<Key> keys{keyCtrlP};
    for (size_t p = 0; p < expected.size(); ++p) {
      for (int i = 0; i < 23; ++i) keys.push_back(keyDown);
      keys.push_back(keyEnd);
      if (p + 1 < expected.size()) keys.push_back(keyPgDn);
    }
    resetConsole();
    open();
    // The scroll each wait showed: the script is followed key by key.
    int at = 1;  // keys[0], Ctrl+P, is read by the editor
    device().onWait = [&](Wait w) {
      if (w != Wait::Key || !screenText(1, 2, 7).starts_with("PREVIEW")) return;
      std::string count = screenText(1, 60, 21);
      int page = std::stoi(count.substr(count.find("PAGE ") + 5));
      if (static_cast<int>(seen.size()) < page) seen.resize(static_cast<size_t>(page));
      for (int r = 2; r <= 24; ++r)
        seen[static_cast<size_t>(page - 1)][scroll + r - 2] = printedText(screenText(r, 4, 73));
      Key next = at < static_cast<int>(keys.size()) ? keys[static_cast<size_t>(at)] : keyEsc;
      if (next == keyDown) ++scroll;
      if (next == keyEnd) scroll = sheetLines - 23;
      if (next == keyPgDn) scroll = 0;
      ++at;
    };
    for (Key k : keys) device().script.push_back(k);
    device().script.push_back(keyEsc);
    const std::string before = screenText(1) + screenText(3) + screenText(23);
    press({});
    ASSERT_EQ(seen.size(), expected.size());
    for (size_t p = 0; p < seen.size(); ++p) {
      SCOPED_TRACE("page " + std::to_string(p + 1));
      std::vector<std::string> lines;
      for (const auto& [n, text] : seen[p])
        if (n < sheetLines && !collapsed(text).empty()) lines.push_back(collapsed(text));
      EXPECT_EQ(lines, expected[p]) << [&] {
        std::string d;
        for (size_t i = 0; i < std::max(lines.size(), expected[p].size()); ++i)
          if (i >= lines.size() || i >= expected[p].size() || lines[i] != expected[p][i])
            d += std::to_string(i) + ": [" + (i < lines.size() ? lines[i] : "") + "] [" +
                 (i < expected[p].size() ? expected[p][i] : "") + "]\n";
        return d;
      }();
    }
    device().onWait = nullptr;
    EXPECT_EQ(screenText(1) + screenText(3) + screenText(23), before) << "Esc gives the editor back";
  }
}

TEST(PreviewMiniature, OneShadeCellForTwoColumnsOfFourLines) {
  PrintedSheet sheet;
  sheet.lines = {"X", "", "", "XXXX", "", "", "", "", "XXXXXXXXXXXX"};
  sheet.lines.resize(8);
  sheet.lines.push_back("");
  sheet.lines[4] = "XX";
  sheet.lines[5] = "XX";
  sheet.lines[6] = "XX";
  sheet.lines[7] = "XX";
  std::vector<std::string> rows = shadeMiniature(sheet);
  ASSERT_EQ(rows.size(), static_cast<size_t>(miniatureRows));
  for (const std::string& r : rows) ASSERT_EQ(r.size(), static_cast<size_t>(miniatureColumns));
  // Lines 0-3: three characters in the first cell (light... medium), two in the second (light).
  EXPECT_EQ(rows[0].substr(0, 3), "\xB1\xB0 ");
  EXPECT_EQ(rows[1].substr(0, 2), "\xDB ") << "eight characters: full";
  EXPECT_EQ(rows[2], std::string(miniatureColumns, ' '));
  // One dot for each character: line 0 column 0 is dot 1; line 3 columns 0-3 are dots 7 and 8.
  std::vector<std::vector<uint8_t>> dots = brailleMiniature(sheet);
  EXPECT_EQ(dots[0][0], 0x01 | 0x40 | 0x80);
  EXPECT_EQ(dots[0][1], 0x40 | 0x80);
  EXPECT_EQ(dots[1][0], 0xFF);
  EXPECT_EQ(dots[2][5], 0x00);
}

}  // namespace
