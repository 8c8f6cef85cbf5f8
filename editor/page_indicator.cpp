// The editor's page indicator and page-break marks: the printed page model of print/page_layout.h
// applied to the letter being edited.
#include "editor/page_indicator.h"

#include <array>
#include <string>
#include <vector>

#include "app/program.h"
#include "editor/editor_screen.h"
#include "platform/terminal/console.h"
#include "print/page_layout.h"

namespace {
// What this module last drew: the page on row 1 (empty: row 1 was drawn anew since) and the mark
// of each window row. Only what changes from them is written, so a key that moves the cursor
// within a page sends nothing more.
std::string shownPage;
std::array<unsigned char, windowLines> shownMarks{};

bool breaksAfter(const LetterBuffer& letter, const std::vector<int>& pages, int n) {
  return n < letterLines && !isTopOfPage(letter.line(n)) && !isTopOfPage(letter.line(n + 1)) &&
         pages[static_cast<size_t>(n)] != pages[static_cast<size_t>(n - 1)];
}
}  // namespace

void forgetPageIndicator() { shownPage.clear(); }

unsigned char pageBreakCell(int n) {
  const unsigned char mark = pageFullAfter(program().letter, n) ? pageBreakGlyph : ' ';
  const int row = n - program().editor.topLine;
  if (row >= 0 && row < windowLines) shownMarks[static_cast<size_t>(row)] = mark;
  return mark;
}

void drawPageIndicator() {
  Program& p = program();
  const EditorState& e = p.editor;
  const std::vector<int> pages = pagesOfLetterLines(p.letter, letterLines);
  const int page = pages[static_cast<size_t>(e.currentLine() - 1)];
  std::string text = "PAGE " + std::to_string(page);
  text.resize(8, ' ');  // columns 2-9: a page past 99 takes column 9, which the title never reaches
  const ColorScheme& c = p.colours;
  if (text != shownPage) {
    const uint8_t highlight = makeAttr(c.highlightFg, c.highlightBg);
    for (size_t i = 0; i < text.size(); ++i)
      if (shownPage.empty() || shownPage[i] != text[i])
        putCell(1, pageIndicatorColumn + static_cast<int>(i), static_cast<uint8_t>(text[i]), highlight);
    shownPage = text;
  }
  const uint8_t normal = makeAttr(c.normalFg, c.normalBg);
  for (int i = 0; i < windowLines; ++i) {
    const unsigned char mark = breaksAfter(p.letter, pages, e.topLine + i) ? pageBreakGlyph : ' ';
    if (mark == shownMarks[static_cast<size_t>(i)]) continue;
    putCell(firstWindowRow + i, pageBreakColumn, mark, normal);
    shownMarks[static_cast<size_t>(i)] = mark;
  }
}
