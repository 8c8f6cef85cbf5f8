#include "platform/terminal/screen_writer.h"

#include <algorithm>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/terminal/colours.h"

namespace {
[[maybe_unused]] constexpr int cellCount = screenRows * screenColumns;

// A stretch of one row, written from first to last (inclusive) without a cursor move.
struct Run {
  int row, first, last;
};

bool isBlank(uint8_t ch) { return ch == ' ' || ch == 0; }

Pen penOf(const TerminalCodes& codes, uint8_t attr) {
  Pen p;
  if (codes.colours < 8) {
    // Without colours, dark text on a light ground shows reversed.
    p.reverse = attrBackground(attr) > attrForeground(attr);
    return p;
  }
  TerminalColours t = terminalColours(attr, codes.colours);
  p.fg = static_cast<int16_t>(t.fg);
  p.bg = static_cast<int16_t>(t.bg);
  p.bold = t.bold;
  return p;
}

// A cell by the way it looks: blanks whose grounds show alike are the same.
Cell lookOf(const TerminalCodes& codes, Cell cell) {
  if (!codes.unicode) cell.braille = 0;  // the byte is what shows
  if (!isBlank(cell.ch) || cell.braille != 0) return cell;
  if (codes.colours < 8) return Cell{' ', attrBackground(cell.attr) > attrForeground(cell.attr) ? uint8_t{0x70} : uint8_t{0x07}};
  int bg = codes.colours >= 16 ? attrBackground(cell.attr) : attrBackground(cell.attr) & 7;
  return Cell{' ', static_cast<uint8_t>(bg << 4)};
}

void appendNumber(std::string& s, int n) {
  char digits[12];
  int count = 0;
  do {
    digits[count++] = static_cast<char>('0' + n % 10);
    n /= 10;
  } while (n > 0);
  while (count > 0) s += digits[--count];
}

// An ECMA-48 control with one count; a count of 1 is left out, as it is the default.
void appendCsi(std::string& s, int n, char final) {
  s += "\x1b[";
  if (n != 1) appendNumber(s, n);
  s += final;
}

// The shortest way along one row from column from to column to.
std::string horizontalMove(int from, int to) {
  std::string best;
  if (to == from) return best;
  if (to == from - 1) {
    best = "\b";
    return best;
  }
  appendCsi(best, to > from ? to - from : from - to, to > from ? 'C' : 'D');
  if (to == 0) return "\r";
  std::string cr = "\r";
  appendCsi(cr, to, 'C');
  if (cr.size() < best.size()) best = cr;
  std::string column;
  appendCsi(column, to + 1, 'G');
  if (column.size() < best.size()) best = column;
  return best;
}

// The bytes that move the cursor from (fromRow, fromCol), -1 when not known, to (row, col).
std::string moveCode(const TerminalCodes& codes, int fromRow, int fromCol, int row, int col) {
  if (fromRow == row && fromCol == col) return {};
  if (!codes.ansiMoves) return codes.cursorTo ? codes.cursorTo(codes.cursorAddress, row, col) : std::string{};
  std::string best = "\x1b[";
  if (row != 0 || col != 0) appendNumber(best, row + 1);
  if (col != 0) {
    best += ';';
    appendNumber(best, col + 1);
  }
  best += 'H';
  if (fromRow < 0 || fromCol < 0) return best;
  std::string relative;
  if (row != fromRow) appendCsi(relative, row > fromRow ? row - fromRow : fromRow - row, row > fromRow ? 'B' : 'A');
  relative += horizontalMove(fromCol, col);
  return relative.size() < best.size() ? relative : best;
}

void appendColour(std::string& s, int colour, bool background) {
  if (colour < 8) {
    appendNumber(s, (background ? 40 : 30) + colour);
  } else if (colour < 16) {
    appendNumber(s, (background ? 100 : 90) + colour - 8);
  } else {
    s += background ? "48;5;" : "38;5;";
    appendNumber(s, colour);
  }
}

// The bytes that change the pen from `from` (not known when !known) to `to`.
std::string penCode(const TerminalCodes& codes, const Pen& from, bool known, const Pen& to) {
  std::string s;
  if (known && from == to) return s;
  // Bold, reverse and a colour back to the default only go by starting afresh.
  bool fresh = !known || (from.bold && !to.bold) || (from.reverse && !to.reverse) || (to.fg < 0 && from.fg >= 0) ||
               (to.bg < 0 && from.bg >= 0);
  bool setBold = to.bold && (fresh || !from.bold);
  bool setReverse = to.reverse && (fresh || !from.reverse);
  bool setFg = to.fg >= 0 && (fresh || to.fg != from.fg);
  bool setBg = to.bg >= 0 && (fresh || to.bg != from.bg);
  if (codes.ansiColours) {
    s = "\x1b[";
    bool first = true;
    auto param = [&](auto&& add) {
      if (!first) s += ';';
      first = false;
      add();
    };
    if (fresh) param([&] { s += '0'; });
    if (setBold) param([&] { s += '1'; });
    if (setReverse) param([&] { s += '7'; });
    if (setFg) param([&] { appendColour(s, to.fg, false); });
    if (setBg) param([&] { appendColour(s, to.bg, true); });
    s += 'm';
    return s;
  }
  if (fresh) s += codes.reset;
  if (setBold) s += codes.bold;
  if (setReverse) s += codes.reverse;
  if (setFg && to.fg < 16) s += codes.foreground[static_cast<size_t>(to.fg)];
  if (setBg && to.bg < 16) s += codes.background[static_cast<size_t>(to.bg)];
  return s;
}

void setPen(ScreenWriter& w, const Pen& to) {
  if (w.penKnown && w.pen == to) return;
  bool fresh = !w.penKnown || (w.pen.bold && !to.bold) || (w.pen.reverse && !to.reverse) ||
               (to.fg < 0 && w.pen.fg >= 0) || (to.bg < 0 && w.pen.bg >= 0);
  w.out += penCode(w.codes, w.pen, w.penKnown, to);
  // A terminal's own reset may also leave the line-drawing set.
  if (fresh && !w.codes.ansiColours && !w.codes.lineDrawingOn.empty()) w.lineDrawing = -1;
  w.pen = to;
  w.penKnown = true;
}

void moveTo(ScreenWriter& w, int row, int col) {
  w.out += moveCode(w.codes, w.row, w.col, row, col);
  w.row = row;
  w.col = col;
}

// The bytes that take the cursor from (fromRow, fromCol) to (row, col) with the pen (and
// line-drawing state) the terminal has: a move, or a few cells to the right that already show
// what they should written again in that pen, when that is shorter.
std::string pathTo(const ScreenWriter& w, const ScreenCells& cells, int fromRow, int fromCol, const Pen& pen,
                   bool penKnown, int lineDrawing, int row, int col) {
  std::string move = moveCode(w.codes, fromRow, fromCol, row, col);
  if (fromRow != row || fromCol < 0 || col <= fromCol || col - fromCol > 3 || !penKnown) return move;
  if (!w.codes.unicode && lineDrawing != 0 && !w.codes.lineDrawingOn.empty()) return move;
  std::string again;
  for (int c = fromCol; c < col; ++c) {
    size_t i = static_cast<size_t>(row * screenColumns + c);
    Cell cell = cells[i];
    if (cell.ch < 32 || cell.ch > 126 || lookOf(w.codes, cell) != w.shown[i] || !(penOf(w.codes, cell.attr) == pen))
      return move;
    again += static_cast<char>(cell.ch);
  }
  return again.size() < move.size() ? again : move;
}

// The terminal's character for a byte without Unicode, from the line-drawing set or not.
char asciiCharacter(const TerminalCodes& codes, uint8_t ch, bool& lineDrawing) {
  AsciiGlyph g = cp437Ascii(ch);
  char mapped = g.lineDrawing > 0 ? codes.lineDrawing[static_cast<size_t>(g.lineDrawing)] : 0;
  lineDrawing = mapped != 0 && !codes.lineDrawingOn.empty();
  return lineDrawing ? mapped : g.ascii;
}

void appendGlyph(ScreenWriter& w, Cell cell) {
  const uint8_t ch = cell.ch;
  if (w.codes.unicode && cell.braille != 0) {
    appendUtf8(w.out, static_cast<char32_t>(0x2800 + cell.braille - 1));
    return;
  }
  if (w.codes.unicode) {
    char32_t u = cp437Unicode[ch];
    appendUtf8(w.out, u == 0 ? U' ' : u);
    return;
  }
  bool lineDrawing = false;
  char c = asciiCharacter(w.codes, ch, lineDrawing);
  if (lineDrawing && w.lineDrawing != 1) {
    w.out += w.codes.lineDrawingOn;
    w.lineDrawing = 1;
  } else if (!lineDrawing && w.lineDrawing != 0 && !w.codes.lineDrawingOff.empty()) {
    w.out += w.codes.lineDrawingOff;
    w.lineDrawing = 0;
  }
  w.out += c;
}

// A gap of unchanged cells is cheaper rewritten than jumped over when it is short, single
// bytes and in the pen already in use.
bool bridgeable(const ScreenCells& cells, int row, int from, int to, uint8_t attr) {
  if (to - from > 3) return false;
  for (int c = from; c <= to; ++c) {
    Cell cell = cells[static_cast<size_t>(row * screenColumns + c)];
    if (cell.attr != attr || cell.ch < 32 || cell.ch >= 127) return false;
  }
  return true;
}

// rowsKnown: the terminal's rows are as the last frame left them, so a row that has not
// changed since is passed over whole.
void findRuns(ScreenWriter& w, const ScreenCells& cells, bool rowsKnown, std::vector<Run>& runs) {
  runs.clear();
  bool skipLast = w.codes.lastCellScrolls && w.terminalRows == screenRows && w.terminalColumns == screenColumns;
  for (int r = 0; r < screenRows; ++r) {
    size_t rowStart = static_cast<size_t>(r * screenColumns);
    if (rowsKnown && std::equal(cells.begin() + rowStart, cells.begin() + rowStart + screenColumns,
                                   w.lastCells.begin() + rowStart))
      continue;
    int start = -1, end = -1;
    for (int c = 0; c < screenColumns; ++c) {
      size_t i = static_cast<size_t>(r * screenColumns + c);
      Cell look = lookOf(w.codes, cells[i]);
      bool changed = !w.shownValid || look != w.shown[i];
      if (changed && skipLast && r == screenRows - 1 && c == screenColumns - 1) {
        w.shown[i] = look;  // it cannot be written without scrolling the screen
        changed = false;
      }
      if (!changed) continue;
      if (start >= 0 && c - end > 1 &&
          !bridgeable(cells, r, end + 1, c - 1, cells[static_cast<size_t>(r * screenColumns + end)].attr)) {
        runs.push_back({r, start, end});
        start = -1;
      }
      if (start < 0) start = c;
      end = c;
    }
    if (start >= 0) runs.push_back({r, start, end});
  }
}

// The character set after a restore of the saved cursor: known only where the terminals that
// restore it and those that keep the present one agree.
int lineDrawingAfterRestore(const ScreenWriter& w) {
  return w.saved.lineDrawing == w.lineDrawing ? w.lineDrawing : -1;
}

// What reaching a run's first cell with its pen costs, directly or by the saved cursor, and
// what it would cost directly.
struct Approach {
  size_t cost;
  bool bySaved;
  size_t direct;
};

Approach approachOf(const ScreenWriter& w, const Run& run, const ScreenCells& cells) {
  Pen target = penOf(w.codes, cells[static_cast<size_t>(run.row * screenColumns + run.first)].attr);
  size_t direct = pathTo(w, cells, w.row, w.col, w.pen, w.penKnown, w.lineDrawing, run.row, run.first).size() +
                  penCode(w.codes, w.pen, w.penKnown, target).size();
  if (w.saved.row < 0 || w.codes.restoreCursor.empty()) return {direct, false, direct};
  size_t bySaved = w.codes.restoreCursor.size() +
                   pathTo(w, cells, w.saved.row, w.saved.col, w.saved.pen, true, lineDrawingAfterRestore(w), run.row,
                          run.first).size() +
                   penCode(w.codes, w.saved.pen, true, target).size();
  // A visibility that a restore leaves in doubt is sent again at the end of the frame.
  if (w.saved.visibility != w.visibility) bySaved += w.codes.blockCursor.size();
  return bySaved < direct ? Approach{bySaved, true, direct} : Approach{direct, false, direct};
}

// A saved cursor pays for itself where a run that is dear to reach begins frame after frame
// (a status field): a save and its restore cost four bytes, an absolute move to the top row's
// status field seven. A restore is also taken where it is merely the cheapest way to a run.
// Terminals differ in what a second restore after one save does (some do nothing at all), so
// a restore uses the save up: a place wanted again is saved again once it is reached.
constexpr size_t worthSaving = 6;

bool startedLastFrame(const ScreenWriter& w, int row, int col) {
  for (int i = 0; i < w.lastStartCount; ++i)
    if (w.lastStarts[static_cast<size_t>(i)] == row * screenColumns + col) return true;
  return false;
}

void setVisibility(ScreenWriter& w, int visibility) {
  if (visibility == w.visibility) return;
  w.out += visibility == 0 ? w.codes.hideCursor : visibility == 2 ? w.codes.blockCursor : w.codes.showCursor;
  w.visibility = visibility;
}

void saveHere(ScreenWriter& w) {
  if (w.codes.saveCursor.empty()) return;
  w.out += w.codes.saveCursor;
  w.saved = PenPlace{w.row, w.col, w.pen, w.lineDrawing, w.visibility};
  w.savedUsed = true;
}

// visibility: the frame's; a frame with the cursor hidden keeps it hidden throughout.
void writeRun(ScreenWriter& w, const Run& run, const ScreenCells& cells, Approach how, int visibility) {
  if (how.bySaved) {
    w.out += w.codes.restoreCursor;
    w.row = w.saved.row;
    w.col = w.saved.col;
    w.pen = w.saved.pen;
    w.penKnown = true;
    w.lineDrawing = lineDrawingAfterRestore(w);
    if (w.saved.visibility != w.visibility) w.visibility = -1;
    w.saved = PenPlace{};
    w.savedUsed = false;
    if (visibility == 0) setVisibility(w, 0);
    // The place is saved again before the cursor leaves it (a field whose change moves along
    // it, as from 19 to 20, keeps its save), unless the run begins elsewhere at a place that
    // also began one last frame: that one is saved instead once reached.
    bool here = w.row == run.row && w.col == run.first;
    if (w.visibility >= 0 && (here || !startedLastFrame(w, run.row, run.first))) saveHere(w);
  }
  w.out += pathTo(w, cells, w.row, w.col, w.pen, w.penKnown, w.lineDrawing, run.row, run.first);
  w.row = run.row;
  w.col = run.first;
  size_t first = static_cast<size_t>(run.row * screenColumns + run.first);
  setPen(w, penOf(w.codes, cells[first].attr));
  if (how.direct >= worthSaving && !w.savedUsed && startedLastFrame(w, w.row, w.col)) saveHere(w);
  for (int c = run.first; c <= run.last; ++c) {
    size_t i = static_cast<size_t>(run.row * screenColumns + c);
    setPen(w, penOf(w.codes, cells[i].attr));
    appendGlyph(w, cells[i]);
    w.shown[i] = lookOf(w.codes, cells[i]);
  }
  w.col = run.last + 1;
  // After the last column the terminal waits to wrap: where it stands is not sure.
  if (w.col >= w.terminalColumns) w.row = w.col = -1;
}

// Clears the terminal for a frame that draws everything. A terminal clears in the colours in
// use (whether or not its description says so), and what lies outside the screen stays in the
// terminal's own colours: the clear is in the default colours, or, where the screen fills the
// terminal and the terminal says it clears in the background in use, in the ground most of
// the screen has (those cells need not be drawn).
void clearForRepaint(ScreenWriter& w, const ScreenCells& cells) {
  bool coloured = w.codes.colours >= 8;
  bool fills = w.terminalRows == screenRows && w.terminalColumns == screenColumns;
  bool inGround = coloured && w.codes.backgroundErase && fills;
  uint8_t ground = 0x07;
  if (inGround) {
    std::array<int, 256> count{};
    for (const Cell& c : cells) ++count[c.attr];
    int common = 0;
    for (int a = 1; a < 256; ++a)
      if (count[static_cast<size_t>(a)] > count[static_cast<size_t>(common)]) common = a;
    ground = static_cast<uint8_t>(common);
  }
  setPen(w, inGround ? penOf(w.codes, ground) : Pen{});
  w.out += w.codes.clearScreen;
  // The terminal may have lost the line-drawing set since it was made ready (another program
  // ran, it was reset): it is made ready again with each frame that draws everything.
  if (!w.codes.unicode) w.out += w.codes.lineDrawingSetUp;
  w.row = w.col = 0;
  // Where a clear leaves the terminal's default ground, every cell is drawn.
  w.shownValid = !coloured || inGround;
  if (w.shownValid) w.shown.fill(lookOf(w.codes, Cell{' ', ground}));
}
}  // namespace

void forgetTerminal(ScreenWriter& w) {
  w.shownValid = false;
  w.row = w.col = -1;
  w.penKnown = false;
  w.lineDrawing = -1;
  w.visibility = -1;
  w.saved = PenPlace{};
  w.savedUsed = false;
  w.lastStartCount = 0;
}

void writeFrame(ScreenWriter& w, const ScreenCells& cells, int cursorRow, int cursorCol, int visibility) {
  static std::vector<Run> runs;
  // Hidden first, so the cursor is not seen travelling while the frame is drawn; a cursor in
  // a state not known is hidden too, so that a saved cursor never keeps a state not known.
  if (visibility == 0 || w.visibility < 0) setVisibility(w, 0);
  bool rowsKnown = w.shownValid;
  if (!w.shownValid) clearForRepaint(w, cells);
  findRuns(w, cells, rowsKnown, runs);
  w.savedUsed = false;
  // Few runs (typing, a cursor move): each next one is the cheapest to reach from where the
  // last ended. Many (a new screen): in screen order.
  constexpr size_t orderedUpTo = 16;
  if (runs.size() <= orderedUpTo) {
    std::array<bool, orderedUpTo> done{};
    for (size_t n = 0; n < runs.size(); ++n) {
      size_t best = 0;
      Approach bestHow{SIZE_MAX, false, SIZE_MAX};
      for (size_t i = 0; i < runs.size(); ++i) {
        if (done[i]) continue;
        Approach how = approachOf(w, runs[i], cells);
        if (how.cost < bestHow.cost) {
          best = i;
          bestHow = how;
        }
      }
      done[best] = true;
      writeRun(w, runs[best], cells, bestHow, visibility);
    }
  } else {
    for (const Run& run : runs) writeRun(w, run, cells, approachOf(w, run, cells), visibility);
  }
  w.lastCells = cells;
  w.lastStartCount = 0;
  for (const Run& run : runs) {
    if (w.lastStartCount == static_cast<int>(w.lastStarts.size())) break;
    w.lastStarts[static_cast<size_t>(w.lastStartCount++)] = run.row * screenColumns + run.first;
  }
  w.shownValid = true;
  // A hidden cursor may stand anywhere; a shown one goes where the screen has it.
  if (visibility != 0) moveTo(w, cursorRow, cursorCol);
  setVisibility(w, visibility);
}

void writeNotice(ScreenWriter& w, const char* text) {
  setVisibility(w, 0);
  setPen(w, Pen{});
  if (!w.codes.unicode && w.lineDrawing != 0) w.out += w.codes.lineDrawingOff;
  w.out += w.codes.clearScreen;
  w.out += text;
  forgetTerminal(w);
  w.visibility = 0;
  w.penKnown = true;
  w.pen = Pen{};
}

void writeRestore(ScreenWriter& w) {
  w.out += w.codes.pasteOff;
  w.out += w.codes.reset;
  if (!w.codes.unicode) w.out += w.codes.lineDrawingOff;
  if (w.visibility != 1) w.out += w.codes.showCursor;
  if (!w.codes.saveCursor.empty()) {
    w.out += moveCode(w.codes, -1, -1, w.terminalRows - 1, 0);
    w.out += w.codes.saveCursor;
  }
  forgetTerminal(w);
}
