// The preview screen: the printed pages of a letter at full size and in miniature.
#include "print/preview.h"

#include <algorithm>

#include "app/program.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "print/page_layout.h"

namespace {
constexpr int firstPageRow = 2;
constexpr int lastPageRow = 24;
constexpr int pageRows = lastPageRow - firstPageRow + 1;
constexpr int pageLeftColumn = 4;  // the printer's 73 columns on screen columns 4-76
constexpr int printedColumns = 73;

// The two miniatures of the overview, side by side.
constexpr int miniatureTop = 4;
constexpr int miniatureLeft[2] = {3, 42};

// The drawing code indexes sheets with `page` unchecked, so sheets must not be empty and `page`
// must stay below its size.
struct PreviewState {
  std::vector<PrintedSheet> sheets;
  int page = 0;     // from 0
  int scroll = 0;   // first printer line shown of the page
  bool overview = false;
};

// A NUL in a sheet counts as blank paper, just as a space does.
bool printed(char c) { return c != ' ' && c != '\0'; }

void drawTitle(const PreviewState& s, std::string_view title) {
  useHighlight();
  printAt(1, 1, std::string(screenColumns, ' '));
  printAt(1, 2, s.overview ? "OVERVIEW" : "PREVIEW");
  std::string t(title);
  // For a title of blanks only, find_last_not_of gives npos, and npos + 1 wraps to 0, so the whole
  // text is erased and no title is drawn.
  t.erase(t.find_last_not_of(' ') + 1);
  // Centres the title: 10 characters start at column 35 and end at 44.
  if (!t.empty()) printAt(1, 40 - (static_cast<int>(t.size()) + 1) / 2, t);
  std::string count = "PAGE " + std::to_string(s.page + 1) + " OF " + std::to_string(s.sheets.size());
  // Right-aligned to end at column 79: the 11 characters of "PAGE 1 OF 3" start at 69.
  printAt(1, 80 - static_cast<int>(count.size()), count);
}

void drawLegend(const PreviewState& s) {
  useHighlight();
  printAt(25, 1, std::string(screenColumns - 1, ' '));
  printAt(25, 2, s.overview ? "PgUp/PgDn -PAGE   Tab -FULL SIZE   Enter -PRINT   Esc -BACK"
                            : "PgUp/PgDn -PAGE   \x18\x19 -SCROLL   Tab -OVERVIEW   Enter -PRINT   Esc -BACK");
}

void drawPage(const PreviewState& s) {
  const PrintedSheet& sheet = s.sheets[static_cast<size_t>(s.page)];
  useNormal();
  for (int r = firstPageRow; r <= lastPageRow; ++r) {
    printAt(r, 1, std::string(screenColumns, ' '));
    // Screen row 2 shows printer line `scroll`, counted from 0. Rows past the sheet's end stay
    // blank, while lines missing from a short sheet are still drawn as empty paper.
    const size_t n = static_cast<size_t>(s.scroll + r - firstPageRow);
    if (n >= static_cast<size_t>(sheetLines)) continue;
    std::string text = n < sheet.lines.size() ? sheet.lines[n] : std::string();
    // Pads or cuts the line to exactly the paper's width, so that text never runs into the right
    // edge at column 77.
    text.resize(printedColumns, ' ');
    for (char& c : text)
      if (c == '\0') c = ' ';
    printAt(r, pageLeftColumn, text);
  }
  // The paper's edges: columns 3 and 77, down to the sheet's last line.
  setColours(frameColourOnNormal(), program().colours.normalBg);
  for (int r = firstPageRow; r <= lastPageRow && s.scroll + r - firstPageRow < sheetLines; ++r) {
    printAt(r, pageLeftColumn - 1, "\xB3");
    printAt(r, pageLeftColumn + printedColumns, "\xB3");
  }
  useNormal();
}

void drawOverview(const PreviewState& s) {
  useNormal();
  for (int r = firstPageRow; r <= lastPageRow; ++r) printAt(r, 1, std::string(screenColumns, ' '));
  // Pages are shown in fixed pairs: index 2 or 3 both give first = 2, so turning from one to the
  // other moves only the highlight. An odd last page stands alone on the left.
  const int first = s.page - s.page % 2;
  for (int k = 0; k < 2; ++k) {
    const int page = first + k;
    if (page >= static_cast<int>(s.sheets.size())) break;
    if (page == s.page) useReversedNormal();
    else useNormal();
    const PrintedSheet& sheet = s.sheets[static_cast<size_t>(page)];
    const std::vector<std::string> shades = shadeMiniature(sheet);
    const std::vector<std::vector<uint8_t>> dots = brailleMiniature(sheet);
    // Read after the colours were chosen above, so the cells of the current page come out
    // reversed.
    const uint8_t attr = currentAttr();
    for (int r = 0; r < miniatureRows; ++r)
      for (int c = 0; c < miniatureColumns; ++c) {
        const uint8_t pattern = dots[static_cast<size_t>(r)][static_cast<size_t>(c)];
        const auto shade = static_cast<uint8_t>(shades[static_cast<size_t>(r)][static_cast<size_t>(c)]);
        if (pattern == 0) putCell(miniatureTop + r, miniatureLeft[k] + c, ' ', attr);
        else putBrailleCell(miniatureTop + r, miniatureLeft[k] + c, pattern, shade, attr);
      }
    useNormal();
    std::string label = "PAGE " + std::to_string(page + 1);
    printAt(miniatureTop + miniatureRows + 1,
            miniatureLeft[k] + (miniatureColumns - static_cast<int>(label.size())) / 2, label);
  }
}

void draw(const PreviewState& s, std::string_view title) {
  drawTitle(s, title);
  if (s.overview) drawOverview(s);
  else drawPage(s);
  drawLegend(s);
  hideCursor();
}
}  // namespace

std::vector<PrintedSheet> previewSheets(const LetterBuffer& letter, int lineCount) {
  // Goes through the same printer text as a print, so the preview's page breaks cannot differ from
  // the printed ones.
  return printedSheets(letterPrinterOutput(letter, lineCount, true));
}

// Each cell covers 4 printer lines by 2 columns, and its shade grows with how many of those 8
// characters are printed. Lines or columns the sheet lacks count as blank.
std::vector<std::string> shadeMiniature(const PrintedSheet& sheet) {
  static const char shades[5] = {' ', '\xB0', '\xB1', '\xB2', '\xDB'};
  std::vector<std::string> rows;
  for (int r = 0; r < miniatureRows; ++r) {
    std::string row;
    for (int c = 0; c < miniatureColumns; ++c) {
      int count = 0;
      for (int dy = 0; dy < 4; ++dy) {
        const size_t line = static_cast<size_t>(r * 4 + dy);
        if (line >= sheet.lines.size()) continue;
        for (int dx = 0; dx < 2; ++dx) {
          const size_t col = static_cast<size_t>(c * 2 + dx);
          count += col < sheet.lines[line].size() && printed(sheet.lines[line][col]);
        }
      }
      // Rounds up, so a single character already shows: counts 0, 1, 3 and 8 give shades 0, 1, 2
      // and 4.
      row += shades[(count + 1) / 2];
    }
    rows.push_back(row);
  }
  return rows;
}

// Uses the same grid as shadeMiniature, with one dot for each printed character, so both results
// can be indexed by the same row and column. Text beyond the grid is dropped.
std::vector<std::vector<uint8_t>> brailleMiniature(const PrintedSheet& sheet) {
  // Unicode's dots 1-8 as bits: the left column from the top 0, 1, 2, 6; the right 3, 4, 5, 7.
  static const int bit[2][4] = {{0, 1, 2, 6}, {3, 4, 5, 7}};
  std::vector<std::vector<uint8_t>> rows(miniatureRows, std::vector<uint8_t>(miniatureColumns, 0));
  for (size_t line = 0; line < sheet.lines.size() && line < static_cast<size_t>(miniatureRows * 4); ++line)
    for (size_t col = 0; col < sheet.lines[line].size() && col < static_cast<size_t>(miniatureColumns * 2); ++col)
      if (printed(sheet.lines[line][col]))
        rows[line / 4][col / 2] |= static_cast<uint8_t>(1u << bit[col % 2][line % 4]);
  return rows;
}

// Runs its own key loop until Esc or Enter, redrawing the whole screen after every key. It prints
// nothing itself: the caller learns from the result whether to print.
PreviewEnd showPreview(const LetterBuffer& letter, int lineCount, std::string_view title) {
  PreviewState s;
  s.sheets = previewSheets(letter, lineCount);
  // An empty sheet keeps the page index valid and the title at "PAGE 1 OF 1".
  if (s.sheets.empty()) s.sheets.emplace_back();
  saveScreen();
  // The furthest scroll puts the sheet's last line on the bottom row; it is 0 if the whole sheet
  // fits.
  const int lastScroll = std::max(0, sheetLines - pageRows);
  // Only Enter changes this, so leaving with Esc reports Back.
  PreviewEnd end = PreviewEnd::Back;
  for (bool open = true; open;) {
    draw(s, title);
    const Key k = waitKey();
    const int pages = static_cast<int>(s.sheets.size());
    if (k == keyEsc) {
      open = false;
    } else if (k == keyEnter) {
      end = PreviewEnd::Print;
      open = false;
    } else if (k == keyPgDn && s.page + 1 < pages) {
      ++s.page;
      // Another page is shown from its top, whereas Tab leaves page and scroll alone, so returning
      // from the overview finds the same place.
      s.scroll = 0;
    } else if (k == keyPgUp && s.page > 0) {
      --s.page;
      s.scroll = 0;
    } else if (k == keyTab) {
      s.overview = !s.overview;
    } else if (!s.overview && k == keyDown && s.scroll < lastScroll) {
      ++s.scroll;
    } else if (!s.overview && k == keyUp && s.scroll > 0) {
      --s.scroll;
    } else if (!s.overview && k == keyEnd && s.scroll < lastScroll) {
      s.scroll = lastScroll;
    } else if (!s.overview && k == keyHome && s.scroll > 0) {
      s.scroll = 0;
    } else {
      // Also reached by known keys with nothing to do: a page or scroll key at its limit, or a
      // scroll key in the overview.
      beep();
    }
  }
  restoreScreen();
  return end;
}
