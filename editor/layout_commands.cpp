// The layout commands of the editor: F1 tab, F4 the tab ruler, F3 top-of-page lines, F2
// centring, F5 reformatting and F6 reformatting with justification. The text work is done by
// editor/layout.h; these handlers draw what changed and name the step where the loop goes on.
#include "editor/layout_commands.h"

#include <string>

#include "app/program.h"
#include "editor/layout.h"
#include "editor/text_ops.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {

constexpr int rulerRow = 20;
constexpr int pointerRow = 21;
constexpr int tenTabRow = 22;
constexpr int rulerLegendRow = 23;
constexpr char pointerArrow = 24;

constexpr const char* splitLineFull =
    "U N A B L E   T O   S P L I T   T H E   L I N E  --  L E T T E R   F U L L";
constexpr const char* topOfPageRefused = "UNABLE TO FORCE TOP-OF-PAGE ON NON-BLANK LINE!!!";
constexpr const char* tenTabMaximum =
    " THERE IS A TEN TAB MAXIMUM. YOU MUST ERASE ONE BEFORE INSERTING ANOTHER! ";

EditorState& ed() { return program().editor; }
LetterBuffer& letter() { return program().letter; }

// The console pause of about three seconds that timed messages stand for.
void messagePause() {
  pause(54);
  pause(1);
}

void putNormal(int row, int column, char ch) {
  useNormal();
  putCell(row, column, static_cast<uint8_t>(ch), currentAttr());
}

// The tab ruler while F4's mode runs: one character per text column, "T" at a stop.
struct TabRuler {
  std::string marks = std::string(textColumns, '-');
  int count = 0;     // the number of "T" characters
  int pointer = firstColumn;  // the screen column the arrow points at
  char& at(int screenColumn) { return marks[static_cast<size_t>(screenColumn - firstColumn)]; }
};

TabRuler buildRuler(const TabStops& stops) {
  TabRuler ruler;
  for (int16_t stop : stops) {
    if (stop < 1 || stop > textColumns) continue;
    char& mark = ruler.marks[static_cast<size_t>(stop - 1)];
    if (mark != 'T') ++ruler.count;  // a column held twice is one stop
    mark = 'T';
  }
  return ruler;
}

void drawRulerScreen(const TabRuler& ruler) {
  useHighlight();
  for (int r = 20; r <= 23; ++r) {
    locate(r, 4);
    spaces(74);
  }
  printAt(rulerRow, firstColumn, ruler.marks);
  // The mode's own legend: key caps in the reversed pair, their meaning in the highlight pair.
  useReversedHighlight();
  printAt(rulerLegendRow, 9, " Ins ");
  useHighlight();
  print(" = Insert a tab   ");
  useReversedHighlight();
  print(" Del ");
  useHighlight();
  print(" = Delete a tab  ");
  useReversedHighlight();
  print(" F1 ");
  useHighlight();
  print(" = Confirm tab  ");
}

void setRulerMark(TabRuler& ruler, char mark) {
  ruler.at(ruler.pointer) = mark;
  useHighlight();
  printAt(rulerRow, ruler.pointer, std::string(1, mark));
}

void refuseEleventhTab() {
  beep();
  useHighlight();
  printAt(tenTabRow, 4, tenTabMaximum);
  messagePause();
  printAt(tenTabRow, 4, std::string(74, ' '));
}

void confirmStops(const TabRuler& ruler) {
  TabStops stops{};
  size_t slot = 0;
  for (int c = 1; c <= textColumns && slot < stops.size(); ++c) {
    if (ruler.marks[static_cast<size_t>(c - 1)] == 'T') stops[slot++] = static_cast<int16_t>(c);
  }
  program().tabStops = stops;
  useHighlight();
  printAt(rulerRow, firstColumn, std::string(textColumns, ' '));
  printAt(rulerLegendRow, 4, std::string(74, ' '));
  drawEditorLegend();
}
}  // namespace

Step moveToNextTab() {
  refreshCursorCell();
  EditorState& e = ed();
  const int n = e.currentLine(), c = e.textColumn(), wasAt = e.cursorColumn;
  const int stop = nextTabStop(program().tabStops, c);
  if (stop == 0) return Step::SettleCursor;
  e.cursorColumn = stop + 4;
  // In overwrite mode, and on a page break, F1 only moves the cursor.
  if (isTopOfPage(letter().line(n)) || e.insertMode == 0) return Step::SettleCursor;

  switch (pushTextAlong(letter(), n, c, stop - c, e.anchorLine)) {
    case TabPush::Pushed:
      writeLineText(e.cursorRow, n);
      return Step::SettleCursor;
    case TabPush::Split:
      return Step::Redraw;
    case TabPush::Refused:
      break;
  }
  useNormal();
  printAt(messageRow, 3, splitLineFull);
  beep();
  messagePause();
  e.cursorColumn = wasAt;
  return insertModeOff();
}

Step setTabStops() {
  TabRuler ruler = buildRuler(program().tabStops);
  drawRulerScreen(ruler);
  // The editor's cursor would stand in the window doing nothing; the arrow is the pointer here.
  hideCursor();
  for (;;) {
    useHighlight();
    printAt(pointerRow, ruler.pointer, std::string(1, pointerArrow));
    const Key k = waitKey();
    switch (k) {
      case keyRight:
      case keyLeft:
        useHighlight();
        printAt(pointerRow, ruler.pointer, " ");
        if (k == keyRight) ruler.pointer = ruler.pointer == lastColumn ? firstColumn : ruler.pointer + 1;
        else ruler.pointer = ruler.pointer == firstColumn ? lastColumn : ruler.pointer - 1;
        break;
      case keyIns:
        if (ruler.at(ruler.pointer) == 'T') break;
        if (ruler.count == static_cast<int>(TabStops{}.size())) {
          refuseEleventhTab();
          break;
        }
        setRulerMark(ruler, 'T');
        ++ruler.count;
        break;
      case keyDel:
        if (ruler.at(ruler.pointer) == '-') break;
        setRulerMark(ruler, '-');
        --ruler.count;
        break;
      case keyF1:
      case keyEsc:  // as F1: some terminals keep F1 for their own help
        confirmStops(ruler);
        return Step::SettleCursor;
      default:
        beep();  // every other key, ordinary or extended
        break;
    }
  }
}

Step toggleTopOfPage() {
  EditorState& e = ed();
  const int n = e.currentLine();
  std::string& line = letter().line(n);
  if (isTopOfPage(line) || blankFrom(line, 1)) {
    line = isTopOfPage(line) ? blankLine() : topOfPageLine();
    // The whole row, so that a paragraph-end glyph the blank line showed goes with its mark.
    drawWindowLine(n);
    return Step::Status;
  }
  beep();
  useHighlight();
  printAt(messageRow, 17, topOfPageRefused);
  shortPause();
  useNormal();
  printAt(messageRow, 1, std::string(78, ' '));
  // The insert indicator went with the message.
  if (e.insertMode) return insertModeOn();
  return Step::SettleCursor;
}

Step centerCurrentLine() {
  EditorState& e = ed();
  const int n = e.currentLine();
  if (!centerLine(letter(), n)) return Step::SettleCursor;
  writeLineText(e.cursorRow, n);
  if (n > 1 && letter().at(n - 1, markColumn) == paragraphMark && e.cursorRow > firstWindowRow) {
    putNormal(e.cursorRow - 1, markGlyphColumn, paragraphGlyph);
  }
  putNormal(e.cursorRow, markGlyphColumn, paragraphGlyph);
  return Step::SettleCursor;
}

Step reformatCommand() {
  reformatLetter(letter(), ed().anchorLine);
  return Step::Redraw;
}

Step justifyCommand() {
  const int end = reformatLetter(letter(), ed().anchorLine);
  justifyLetter(letter(), end - 1);
  return Step::Redraw;
}
