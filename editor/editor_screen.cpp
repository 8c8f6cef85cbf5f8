// Drawing the editor's window, status and legend. Every operation writes only the cells it
// names, so a key that changes one cell sends one cell to the terminal.
#include "editor/editor_screen.h"

#include <algorithm>
#include <string>

#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/page_indicator.h"
#include "platform/terminal/console.h"

namespace {

// Kept from one showStatus call to the next, since the screen is not read back to learn what row 1
// holds.
int statusLength = 0;  // length of the status now on row 1, so a shorter one blanks the rest

uint8_t normalAttr() {
  const ColorScheme& c = program().colours;
  return makeAttr(c.normalFg, c.normalBg);
}

int rowOfLine(int n) { return n - program().editor.topLine + firstWindowRow; }

void drawAllLines(bool bottomFirst) {
  useNormal();
  int top = program().editor.topLine;
  for (int i = 0; i < windowLines; ++i) drawWindowLine(bottomFirst ? top + windowLines - 1 - i : top + i);
}
}  // namespace

char cursorCharacter() {
  const EditorState& e = program().editor;
  return program().letter.at(e.currentLine(), e.textColumn());
}

// The whole row is rewritten: page-break cell, text, then mark glyph. Text column 1 sits on screen
// column 5, hence c + 4 for the cell and c - 1 for the string index.
void drawWindowLine(int n) {
  const std::string& l = program().letter.line(n);
  int r = rowOfLine(n);
  uint8_t a = normalAttr();
  putCell(r, pageBreakColumn, pageBreakCell(n), a);
  for (int c = 1; c <= textColumns; ++c) putCell(r, c + 4, static_cast<uint8_t>(l[c - 1]), a);
  putCell(r, 77, l[markColumn - 1] == paragraphMark ? paragraphGlyph : ' ', a);
}

// Row and line are given separately, so topLine plays no part. Cells outside the span, the
// page-break cell and the mark glyph stay as they were.
void writeLineSpan(int row, int n, int fromColumn, int toColumn) {
  const std::string& l = program().letter.line(n);
  uint8_t a = normalAttr();
  for (int c = fromColumn; c <= toColumn; ++c) putCell(row, c + 4, static_cast<uint8_t>(l[c - 1]), a);
}

void writeLineText(int row, int n) { writeLineSpan(row, n, 1); }

void refreshCursorCell() {
  const EditorState& e = program().editor;
  putCell(e.cursorRow, e.cursorColumn, static_cast<uint8_t>(cursorCharacter()), normalAttr());
}

void redrawWindow() {
  EditorState& e = program().editor;
  e.topLine = std::clamp(e.topLine, 1, lastTopLine);
  drawAllLines(false);
  if (e.cursorRow < firstWindowRow) e.cursorRow = firstWindowRow;
}

void scrollRedraw() {
  EditorState& e = program().editor;
  e.topLine = std::clamp(e.topLine, 1, lastTopLine);
  drawAllLines(true);
  if (e.cursorRow > lastWindowRow) e.cursorRow = lastWindowRow;
  const ColorScheme& c = program().colours;
  // Swapping foreground and background reverses the cell. It comes after the row is clamped, or it
  // would mark a cell below the window.
  putCell(e.cursorRow, e.cursorColumn, static_cast<uint8_t>(cursorCharacter()),
          makeAttr(c.normalBg, c.normalFg));
  useNormal();
}

void showStatus() {
  const EditorState& e = program().editor;
  std::string s = " L= " + std::to_string(e.currentLine()) + " C= " + std::to_string(e.textColumn());
  useHighlight();
  printAt(1, 65, s);
  int length = static_cast<int>(s.size());
  // Blanks what a longer status left behind: going from " L= 100 C= 12" (13 cells) to " L= 9 C= 5"
  // (10 cells) clears three more, straight after the text.
  if (statusLength > length) spaces(statusLength - length);
  statusLength = length;
  drawPageIndicator();
}

void forgetStatus() {
  statusLength = 0;
  forgetPageIndicator();
}

void placeCursor() {
  const EditorState& e = program().editor;
  useNormal();
  locate(e.cursorRow, e.cursorColumn, 1, 1, 13);
}

void drawEditorLegend() {
  useHighlight();
  // Clears columns 4 to 77 only, so the frame's sides in columns 3 and 78 survive.
  for (int r = 20; r <= 23; ++r) {
    locate(r, 4);
    spaces(74);
  }
  printAt(20, 6, " F1 -TAB");
  printAt(20, 28, "F2 -CENTER LINE");
  printAt(20, 55, "F3 -SET/RESET TOP");
  printAt(21, 6, " F4 -SET TABS");
  printAt(21, 28, "F5 -REFORMAT, LEFT");
  printAt(21, 55, "F6 -REFORMAT, BOTH   ");
  printAt(22, 6, " F7 -DEL TO END");
  printAt(22, 28, "F8 -SAVE & EXIT");
  printAt(22, 54, "Esc -NO CHANGES, EXIT");
  printAt(23, 18, " Ins -INSERT     Del -DELETE");
  // The key names again over the same cells, as key caps.
  useReversedHighlight();
  printAt(20, 6, " F1 ");
  // Starts one column left of its label, giving the cap a blank on both sides: it covers columns
  // 27 to 30, and the label's dash in column 31 stays.
  printAt(20, 27, " F2 ");
  printAt(20, 54, " F3 ");
  printAt(21, 6, " F4 ");
  printAt(21, 27, " F5 ");
  printAt(21, 54, " F6 ");
  printAt(22, 6, " F7 ");
  printAt(22, 27, " F8 ");
  printAt(22, 53, " Esc ");
  printAt(23, 18, " Ins ");
  printAt(23, 34, " Del ");
  printAt(23, 49, "PgUp");
  printAt(23, 58, "PgDn");
  useNormal();
}
