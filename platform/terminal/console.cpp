/*
 * Keeps the 80 x 25 text screen in memory as one shared Console that the functions here change in
 * place. Printed text goes in at the cursor in the current colours, wrapping and scrolling as it
 * goes, while the cell functions address positions directly and leave the cursor alone. Saved
 * screens hold cells only, so giving one back changes neither cursor nor colours.
 */
#include "platform/terminal/console.h"

#include <algorithm>

namespace {
Console theConsole;

void scrollUp() {
  auto& c = theConsole.cells;
  // The destination starts before the source, so this forward copy is correct although the ranges
  // overlap.
  std::copy(c.begin() + screenColumns, c.end(), c.begin());
  std::fill(c.end() - screenColumns, c.end(), Cell{' ', currentAttr()});
}

void newLine() {
  theConsole.col = 1;
  if (theConsole.row < screenRows) {
    ++theConsole.row;
  } else {
    scrollUp();
  }
}
}  // namespace

Console& console() { return theConsole; }

void resetConsole() {
  theConsole = Console{};
  theConsole.cells.fill(Cell{' ', makeAttr(7, 0)});
}

// Colours are stored as given and made palette indexes only here: 17 on -1 becomes 1 on 0,
// attribute 0x01.
uint8_t currentAttr() { return makeAttr(theConsole.fg, theConsole.bg); }

void clear() {
  theConsole.cells.fill(Cell{' ', currentAttr()});
  theConsole.row = 1;
  theConsole.col = 1;
}

void setColours(int fg, int bg) {
  theConsole.fg = fg;
  theConsole.bg = bg;
}

void setColours(int fg) { theConsole.fg = fg; }

void locate(int row, int col, int visible, int startLine, int stopLine) {
  // Only -1 means keep; other values are clamped, so row 0 becomes 1 and row 30 becomes 25.
  if (row != keep) theConsole.row = std::clamp(row, 1, screenRows);
  if (col != keep) theConsole.col = std::clamp(col, 1, screenColumns);
  if (visible != keep) theConsole.cursorVisible = visible != 0;
  if (startLine != keep) theConsole.startLine = startLine;
  if (stopLine != keep) theConsole.stopLine = stopLine;
}

void hideCursor() { theConsole.cursorVisible = false; }

void print(std::string_view text) {
  for (unsigned char ch : text) {
    // The wrap waits for the next character: filling column 80 of row 25 leaves col at 81 and does
    // not scroll yet.
    if (theConsole.col > screenColumns) newLine();
    theConsole.cells[cellIndex(theConsole.row, theConsole.col)] = Cell{ch, currentAttr()};
    ++theConsole.col;
  }
}

void printLine(std::string_view text) {
  print(text);
  newLine();
}

void printAt(int row, int col, std::string_view text) {
  locate(row, col);
  print(text);
}

void spaces(int count) {
  if (count > 0) print(std::string(static_cast<size_t>(count), ' '));
}

Cell cellAt(int row, int col) { return theConsole.cells[cellIndex(row, col)]; }

void putCell(int row, int col, uint8_t ch, uint8_t attr) {
  // Without this check column 81 of row 1 would give index 80, the first cell of row 2.
  if (row < 1 || row > screenRows || col < 1 || col > screenColumns) return;
  theConsole.cells[cellIndex(row, col)] = Cell{ch, attr};
}

void putBrailleCell(int row, int col, uint8_t dots, uint8_t fallback, uint8_t attr) {
  if (row < 1 || row > screenRows || col < 1 || col > screenColumns) return;
  // Adding 1 keeps the empty pattern (stored as 1) apart from no braille (0); 255 becomes 256,
  // which needs the 16 bits.
  theConsole.cells[cellIndex(row, col)] = Cell{fallback, attr, static_cast<uint16_t>(dots + 1)};
}

void saveScreen() {
  if (theConsole.savedCount == 2) {
    theConsole.saved[0] = theConsole.saved[1];
    theConsole.savedCount = 1;
  }
  theConsole.saved[theConsole.savedCount++] = theConsole.cells;
}

void restoreScreen() {
  if (theConsole.savedCount == 0) return;
  theConsole.cells = theConsole.saved[--theConsole.savedCount];
}

Cell savedCell(int row, int col) {
  if (theConsole.savedCount == 0) return Cell{' ', makeAttr(7, 0)};
  return theConsole.saved[theConsole.savedCount - 1][cellIndex(row, col)];
}

std::string screenText(int row, int col, int count) {
  std::string out;
  // Stops at the right edge: col 78 with count 10 gives three characters.
  for (int c = col; c < col + count && c <= screenColumns; ++c) {
    out.push_back(static_cast<char>(cellAt(row, c).ch));
  }
  return out;
}
