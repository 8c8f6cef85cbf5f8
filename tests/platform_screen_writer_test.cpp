// The screen writer: what a frame costs in bytes, and that the terminal ends up showing the
// memory screen whatever the order and the shortcuts the writer chose.
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/curses_io.h"
#include "platform/terminal/screen_writer.h"
#include "support/terminal_kinds.h"
#include "support/vterm_screen.h"

namespace {

// Frame n of a randomized run: every 50th changes nearly everything, every 7th only the top
// row (the status line's traffic), the others up to 12 cells anywhere.
template <size_t G, size_t A>
void changeCellsAtRandom(std::mt19937& random, ScreenCells& cells, int n, const uint8_t (&glyphs)[G],
                         const uint8_t (&attrs)[A]) {
  int changes = n % 50 == 0 ? 2000 : static_cast<int>(random() % 12) + 1;
  for (int i = 0; i < changes; ++i) {
    size_t at = n % 7 == 0 ? static_cast<size_t>(random() % 80) : random() % cells.size();
    cells[at] = Cell{glyphs[random() % G], attrs[random() % A]};
  }
}
// An ECMA-48 terminal with 16 colours and the DEC saved cursor, as xterm describes itself.
TerminalCodes xtermCodes() {
  TerminalCodes c;
  c.ansiMoves = true;
  c.colours = 256;
  c.ansiColours = true;
  c.reset = "\x1b(B\x1b[m";
  c.unicode = true;
  c.saveCursor = "\x1b" "7";
  c.restoreCursor = "\x1b" "8";
  c.hideCursor = "\x1b[?25l";
  c.showCursor = "\x1b[?12l\x1b[?25h";
  c.blockCursor = "\x1b[?12;25h";
  c.clearScreen = "\x1b[H\x1b[2J";
  c.backgroundErase = true;
  return c;
}

ScreenCells screenOf(Cell c) {
  ScreenCells cells;
  cells.fill(c);
  return cells;
}

// A small model of the terminal the codes above describe: enough to follow the writer. Set to
// oneReturnPerSave, it goes back to a saved cursor only once after each save and takes every
// later restore as doing nothing, as some terminals do.
struct ModelTerminal {
  bool oneReturnPerSave = false;
  bool saveHeld = false;  // a save that has not been returned to yet
  struct Shown {
    char32_t glyph = U' ';
    int fg = -1, bg = -1;
  };
  std::vector<Shown> cells = std::vector<Shown>(screenRows * screenColumns);
  int row = 0, col = 0, fg = -1, bg = -1;
  bool pendingWrap = false;
  int savedRow = 0, savedCol = 0, savedFg = -1, savedBg = -1;
  std::string fault;  // the first thing the writer sent that a terminal would get wrong

  void sgr(const std::vector<int>& p) {
    for (size_t i = 0; i < p.size(); ++i) {
      int v = p[i];
      if (v == 0) fg = bg = -1;
      else if (v >= 30 && v <= 37) fg = v - 30;
      else if (v >= 90 && v <= 97) fg = v - 90 + 8;
      else if (v >= 40 && v <= 47) bg = v - 40;
      else if (v >= 100 && v <= 107) bg = v - 100 + 8;
      else fault = "unexpected SGR " + std::to_string(v);
    }
  }
  void control(const std::string& params, char final) {
    if (!params.empty() && params[0] == '?') return;  // cursor shape and visibility
    std::vector<int> p;
    std::string item;
    for (char ch : params + ";") {
      if (ch == ';') {
        p.push_back(item.empty() ? -1 : std::stoi(item));
        item.clear();
      } else {
        item += ch;
      }
    }
    auto arg = [&](size_t i, int d) { return i < p.size() && p[i] >= 0 ? p[i] : d; };
    pendingWrap = false;
    switch (final) {
      case 'H': row = arg(0, 1) - 1; col = arg(1, 1) - 1; break;
      case 'A': row -= arg(0, 1); break;
      case 'B': row += arg(0, 1); break;
      case 'C': col += arg(0, 1); break;
      case 'D': col -= arg(0, 1); break;
      case 'G': col = arg(0, 1) - 1; break;
      case 'J':
        for (Shown& s : cells) s = Shown{U' ', -1, bg};
        break;
      case 'm': {
        std::vector<int> values;
        for (int v : p) values.push_back(v < 0 ? 0 : v);
        sgr(values);
        break;
      }
      default: fault = std::string("unexpected control ") + final;
    }
    if (row < 0 || row >= screenRows || col < 0 || col >= screenColumns) fault = "cursor moved off the screen";
  }
  void feed(const std::string& bytes) {
    for (size_t i = 0; i < bytes.size(); ++i) {
      auto b = static_cast<unsigned char>(bytes[i]);
      if (b == 0x1b) {
        char next = bytes.at(i + 1);
        if (next == '7') {
          savedRow = row, savedCol = col, savedFg = fg, savedBg = bg;
          saveHeld = true;
          ++i;
        } else if (next == '8') {
          if (saveHeld || !oneReturnPerSave) {
            row = savedRow, col = savedCol, fg = savedFg, bg = savedBg;
            pendingWrap = false;
          }
          saveHeld = false;
          ++i;
        } else if (next == '(') {
          i += 2;
        } else if (next == '[') {
          size_t end = i + 2;
          while (end < bytes.size() && !(bytes[end] >= 0x40 && bytes[end] <= 0x7E)) ++end;
          control(bytes.substr(i + 2, end - i - 2), bytes.at(end));
          i = end;
        }
        continue;
      }
      if (b == '\r') { col = 0; pendingWrap = false; continue; }
      if (b == '\b') { if (col > 0) --col; pendingWrap = false; continue; }
      char32_t u = b;
      if (b >= 0xE0) { u = ((b & 0x0F) << 12) | ((bytes[i + 1] & 0x3F) << 6) | (bytes[i + 2] & 0x3F); i += 2; }
      else if (b >= 0xC0) { u = ((b & 0x1F) << 6) | (bytes[i + 1] & 0x3F); i += 1; }
      if (pendingWrap) fault = "a glyph written past the last column";
      cells[static_cast<size_t>(row * screenColumns + col)] = Shown{u, fg, bg};
      if (col == screenColumns - 1) pendingWrap = true;
      else ++col;
    }
  }
  // The first cell that does not look as the memory screen has it, or "" when all do.
  std::string differenceFrom(const ScreenCells& screen) const {
    for (int i = 0; i < screenRows * screenColumns; ++i) {
      Cell c = screen[static_cast<size_t>(i)];
      const Shown& s = cells[static_cast<size_t>(i)];
      char32_t glyph = cp437Unicode[c.ch] == 0 ? U' ' : cp437Unicode[c.ch];
      int wantFg = terminalColourOf(attrForeground(c.attr)), wantBg = terminalColourOf(attrBackground(c.attr));
      bool blank = glyph == U' ';
      if (s.glyph != glyph || s.bg != wantBg || (!blank && s.fg != wantFg))
        return "row " + std::to_string(i / screenColumns + 1) + " column " + std::to_string(i % screenColumns + 1);
    }
    return "";
  }
};

// Presents a frame through the writer and returns the bytes it sent.
std::string frame(ScreenWriter& w, const ScreenCells& cells, int row, int col, int visibility) {
  w.out.clear();
  writeFrame(w, cells, row, col, visibility);
  return w.out;
}
}  // namespace

TEST(ScreenWriter, AChangeSendsOnlyWhatItNeeds) {
  const uint8_t text = makeAttr(7, 1), status = makeAttr(0, 3);
  ScreenWriter w;
  w.codes = xtermCodes();
  forgetTerminal(w);
  ScreenCells cells = screenOf(Cell{' ', text});
  for (int c = 1; c <= 80; ++c) cells[static_cast<size_t>(cellIndex(1, c))] = Cell{' ', status};
  frame(w, cells, 2, 4, 1);  // the first frame draws everything

  EXPECT_EQ(frame(w, cells, 2, 4, 1), "") << "nothing changed";

  // A character typed where the cursor stands: the glyph, in the text's colours (the status
  // row was drawn last), and the cursor is where it ends.
  cells[static_cast<size_t>(cellIndex(3, 5))] = Cell{'a', text};
  EXPECT_EQ(frame(w, cells, 2, 5, 1), "\x1b[37;44ma");

  // A cell elsewhere in the colours in use: one move there, the glyph, one move back.
  cells[static_cast<size_t>(cellIndex(10, 30))] = Cell{'b', text};
  EXPECT_EQ(frame(w, cells, 2, 5, 1), "\x1b[10;30Hb\x1b[3;6H");

  // Typing: the character and the column in the status (other colours, one code for both).
  // The status field changes frame after frame, so it is kept as the saved cursor, which
  // brings its colours back with it; each return to it is followed by a new save, as a
  // terminal may go back to one save only once.
  const char* typed[] = {
      "c\x1b[1;74H\x1b[30;46m2\x1b[3;7H",
      "\x1b[1;74H\x1b" "73\x1b[3;7H\x1b[37;44md",
      "e\x1b" "8\x1b" "74\x1b[3;9H",
      "\x1b" "8\x1b" "75\x1b[3;9H\x1b[37;44mf",
      "g\x1b" "8\x1b" "76\x1b[3;11H",
  };
  for (int i = 0; i < 5; ++i) {
    cells[static_cast<size_t>(cellIndex(3, 6 + i))] = Cell{static_cast<uint8_t>('c' + i), text};
    cells[static_cast<size_t>(cellIndex(1, 74))] = Cell{static_cast<uint8_t>('2' + i), status};
    EXPECT_EQ(frame(w, cells, 2, 6 + i, 1), typed[i]) << i;
  }

  // A hidden cursor is hidden first and left where the drawing ends; a short way along the
  // row is a relative move, or the cells passed written again where they are in the pen.
  cells[static_cast<size_t>(cellIndex(3, 14))] = Cell{196, text};
  EXPECT_EQ(frame(w, cells, 2, 11, 0), "\x1b[?25l\x1b[3C\x1b[37;44m\xE2\x94\x80");
  cells[static_cast<size_t>(cellIndex(3, 17))] = Cell{'h', text};
  EXPECT_EQ(frame(w, cells, 2, 11, 0), "  h");
}

// The rule of the terminals that go back to a saved cursor only once, as both models below
// follow it: the second return does nothing, so Y lands where the cursor stands (5;5).
TEST(ScreenWriter, TheOneReturnModelsTakeASecondReturnAsNothing) {
  const std::string bytes = "\x1b[3;3H\x1b" "7\x1b[5;5H\x1b" "8X\x1b[5;5H\x1b" "8Y";
  ModelTerminal model;
  model.oneReturnPerSave = true;
  model.feed(bytes);
  EXPECT_EQ(model.cells[static_cast<size_t>(cellIndex(3, 3))].glyph, U'X');
  EXPECT_EQ(model.cells[static_cast<size_t>(cellIndex(5, 5))].glyph, U'Y');
  if (vtermAvailable()) {
    VtermScreen t(screenRows, screenColumns, true);
    t.returnOncePerSave();
    t.feed(bytes);
    EXPECT_EQ(t.cell(2, 2).glyph, U'X');
    EXPECT_EQ(t.cell(4, 4).glyph, U'Y');
  }
}

// Both models: the faithful one, and the one that returns to a saved cursor only once.
TEST(ScreenWriter, TheTerminalShowsEveryFrameWhateverTheWriterChose) {
  for (bool oneReturnPerSave : {false, true}) {
    SCOPED_TRACE(oneReturnPerSave ? "one return per save" : "every return");
    std::mt19937 random(8);
    const uint8_t glyphs[] = {'a', 'Z', ' ', 0, 196, 205, '1', '.'};
    const uint8_t attrs[] = {makeAttr(7, 1), makeAttr(0, 3), makeAttr(14, 1), makeAttr(15, 0), makeAttr(1, 7)};

    ScreenWriter w;
    w.codes = xtermCodes();
    forgetTerminal(w);
    ModelTerminal terminal;
    terminal.oneReturnPerSave = oneReturnPerSave;
    ScreenCells cells = screenOf(Cell{' ', makeAttr(7, 1)});
    for (int n = 0; n < 300; ++n) {
      changeCellsAtRandom(random, cells, n, glyphs, attrs);
      if (n == 151) forgetTerminal(w);  // as after a resize: everything again
      int row = static_cast<int>(random() % screenRows), col = static_cast<int>(random() % screenColumns);
      terminal.feed(frame(w, cells, row, col, n % 3 == 0 ? 0 : 1));
      ASSERT_EQ(terminal.fault, "") << "frame " << n;
      ASSERT_EQ(terminal.differenceFrom(cells), "") << "frame " << n;
      if (n % 3 != 0) {
        ASSERT_EQ(terminal.row, row) << "frame " << n;
        ASSERT_EQ(terminal.col, col) << "frame " << n;
      }
    }
  }
}

// The terminal kinds people use, each by its own description, as libvterm (a terminal of its
// own, not our model) shows the frames: after every frame the cells, their colours, the
// cursor's place, visibility and shape, and the character set are what the memory screen
// and the writer say. A terminal larger than the screen keeps its default colours outside
// the screen (there the rightmost cell of the top row is where the character set is probed).
namespace {
struct TerminalKind {
  const char* term;
  bool unicode;
  int rows, columns;
};

void PrintTo(const TerminalKind& k, std::ostream* os) {
  *os << "TERM=" << k.term << (k.unicode ? " UTF-8 " : " C ") << k.columns << " x " << k.rows;
}

std::string kindName(const testing::TestParamInfo<TerminalKind>& info) {
  return terminalKindName(info.param.term) + (info.param.unicode ? "_UTF8_" : "_C_") + std::to_string(info.param.columns) + "x" +
         std::to_string(info.param.rows);
}

std::vector<TerminalKind> everyTerminalKind() {
  std::vector<TerminalKind> kinds;
  for (const char* term : terminalKinds)
    for (bool unicode : {true, false})
      for (int large = 0; large < 2; ++large)
        kinds.push_back({term, unicode, large ? 30 : screenRows, large ? 100 : screenColumns});
  return kinds;
}

// The cell a terminal with these codes should show for a cell of the memory screen.
VtermCell expectedCell(const TerminalCodes& codes, Cell c) {
  VtermCell want;
  if (codes.unicode) {
    want.glyph = cp437Unicode[c.ch] == 0 ? U' ' : cp437Unicode[c.ch];
  } else {
    AsciiGlyph g = cp437Ascii(c.ch);
    char mapped = g.lineDrawing > 0 ? codes.lineDrawing[static_cast<size_t>(g.lineDrawing)] : 0;
    want.glyph = mapped != 0 && !codes.lineDrawingOn.empty() ? decLineDrawing(mapped)
                                                              : static_cast<char32_t>(g.ascii);
  }
  if (codes.colours < 8) {
    want.reverse = attrBackground(c.attr) > attrForeground(c.attr);
  } else {
    TerminalColours t = terminalColours(c.attr, codes.colours);
    want.fg = t.fg;
    want.bg = t.bg;
    want.bold = t.bold;
  }
  return want;
}

// The first difference between what the terminal shows and the memory screen, or "".
std::string differenceFrom(VtermScreen& t, const TerminalCodes& codes, const ScreenCells& cells) {
  for (int r = 0; r < t.rows(); ++r) {
    for (int c = 0; c < t.columns(); ++c) {
      VtermCell is = t.cell(r, c);
      std::string where = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1);
      bool probe = r == 0 && c == t.columns() - 1 && t.columns() > screenColumns;
      if (probe) continue;
      if (r >= screenRows || c >= screenColumns) {
        if (is.bg != -1 || is.reverse) return where + " (outside the screen) is not in the default colours";
        continue;
      }
      VtermCell want = expectedCell(codes, cells[static_cast<size_t>(r * screenColumns + c)]);
      bool blank = want.glyph == U' ';
      if (is.glyph != want.glyph)
        return where + ": glyph U+" + std::to_string(is.glyph) + " instead of U+" + std::to_string(want.glyph);
      if (is.bg != want.bg || is.reverse != want.reverse) return where + ": background or reverse";
      if (!blank && (is.fg != want.fg || is.bold != want.bold)) return where + ": foreground or bold";
    }
  }
  return "";
}
}  // namespace

// A frame writer set up with the codes of one terminal kind, at that kind's size, knowing
// nothing yet of what the terminal shows.
class ScreenWriterOnEveryTerminal : public testing::TestWithParam<TerminalKind> {
 protected:
  void SetUp() override {
    SKIP_WITHOUT_VTERM();
    const TerminalKind& kind = GetParam();
    ASSERT_TRUE(terminalCodesOf(kind.term, kind.unicode, codes)) << kind.term;
    w.codes = codes;
    w.terminalRows = kind.rows;
    w.terminalColumns = kind.columns;
    forgetTerminal(w);
  }
  TerminalCodes codes;
  ScreenWriter w;
};

TEST_P(ScreenWriterOnEveryTerminal, LibvtermShowsEveryFrameAsTheMemoryScreenHasIt) {
  const TerminalKind& kind = GetParam();
  // libvterm as it is, and libvterm going back to a saved cursor only once after each save.
  for (bool oncePerSave : {false, true}) {
    SCOPED_TRACE(oncePerSave ? "one return per save" : "every return");
    w = ScreenWriter{};
    w.codes = codes;
    w.terminalRows = kind.rows;
    w.terminalColumns = kind.columns;
    forgetTerminal(w);
    std::mt19937 random(11);
    const uint8_t glyphs[] = {'a', 'Z', ' ', 0, 196, 205, 201, 186, 187, 200, 188, 176, '1', '.', 130};
    const uint8_t attrs[] = {makeAttr(7, 1), makeAttr(0, 3), makeAttr(14, 1), makeAttr(15, 0), makeAttr(1, 7),
                             makeAttr(0, 7), makeAttr(7, 0)};

    VtermScreen t(kind.rows, kind.columns, kind.unicode);
    if (oncePerSave) t.returnOncePerSave();
    bool probe = kind.columns > screenColumns;
    ScreenCells cells = screenOf(Cell{' ', makeAttr(7, 1)});
    for (int n = 0; n < 300; ++n) {
      changeCellsAtRandom(random, cells, n, glyphs, attrs);
      if (n == 101 || n == 151 || n == 231) forgetTerminal(w);  // as after a resize: everything again
      int row = static_cast<int>(random() % screenRows), col = static_cast<int>(random() % screenColumns);
      int visibility = n % 3 == 0 ? 0 : static_cast<int>(random() % 2) + 1;
      t.feed(frame(w, cells, row, col, visibility));
      ASSERT_EQ(differenceFrom(t, codes, cells), "") << "frame " << n;
      ASSERT_EQ(t.cursorVisible(), visibility != 0) << "frame " << n;
      if (visibility != 0) {
        ASSERT_EQ(t.cursorRow(), row) << "frame " << n;
        ASSERT_EQ(t.cursorColumn(), col) << "frame " << n;
        ASSERT_TRUE(t.cursorBlock()) << "frame " << n;
      }
      // What the writer takes the terminal to be in is what it is in.
      if (w.visibility >= 0) {
        ASSERT_EQ(t.cursorVisible(), w.visibility != 0) << "frame " << n;
      }
      if (w.penKnown) {
        VtermCell pen = t.pen();
        ASSERT_EQ(pen.fg, w.pen.fg) << "frame " << n;
        ASSERT_EQ(pen.bg, w.pen.bg) << "frame " << n;
        ASSERT_EQ(pen.bold, w.pen.bold) << "frame " << n;
        ASSERT_EQ(pen.reverse, w.pen.reverse) << "frame " << n;
      }
      if (probe && w.lineDrawing >= 0) {
        ASSERT_EQ(t.lineDrawing(), w.lineDrawing == 1) << "frame " << n;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, ScreenWriterOnEveryTerminal, testing::ValuesIn(everyTerminalKind()), kindName);

// Leaving the alternate screen brings back, on libvterm, the cursor last saved with the DEC
// pair, its visibility and colours with it: the restore saves a plain one, so the program that
// runs next (the main program, a shell) starts with a visible cursor in the terminal's colours.
TEST_P(ScreenWriterOnEveryTerminal, LeavingGivesTheNextProgramAVisibleCursorAndTheTerminalsColours) {
  const TerminalKind& kind = GetParam();
  VtermScreen t(kind.rows, kind.columns, kind.unicode);
  t.feed("\x1b[?1049h");  // what ncurses sends at start where the terminal has an alternate screen
  const uint8_t text = makeAttr(7, 1), status = makeAttr(1, 7);
  ScreenCells cells = screenOf(Cell{' ', text});
  std::string sent;
  // A status field in colours of its own that changes frame after frame, behind a hidden
  // cursor, and a line being drawn far from it: the field is kept as the saved cursor.
  for (int i = 0; i < 12; ++i) {
    cells[static_cast<size_t>(cellIndex(1, 74))] = Cell{static_cast<uint8_t>(i % 2 ? 196 : 205), status};
    cells[static_cast<size_t>(cellIndex(1, 75))] = Cell{static_cast<uint8_t>('0' + i % 10), status};
    cells[static_cast<size_t>(cellIndex(14, 6 + i))] = Cell{static_cast<uint8_t>(i % 2 ? 'x' : 196), text};
    sent += frame(w, cells, 13, 6 + i, 0);
  }
  if (!codes.saveCursor.empty()) {
    EXPECT_NE(sent.find(codes.saveCursor), std::string::npos) << "the field was never saved";
  }
  t.feed(sent);
  w.out.clear();
  writeRestore(w);
  t.feed(w.out);
  // What ncurses sends as it ends: the cursor to the bottom row, and out of the alternate screen.
  t.feed("\x1b[" + std::to_string(kind.rows) + ";1H\x1b[?1049l");
  EXPECT_TRUE(t.cursorVisible());
  VtermCell pen = t.pen();
  EXPECT_EQ(pen.fg, -1);
  EXPECT_EQ(pen.bg, -1);
  EXPECT_FALSE(pen.bold);
  EXPECT_FALSE(pen.reverse);
  EXPECT_FALSE(t.lineDrawing());
  EXPECT_EQ(t.cursorRow(), kind.rows - 1);
  EXPECT_EQ(t.cursorColumn(), 0);
}

// The DEC restore differs between terminals: xterm brings back the saved character set and
// leaves the cursor's visibility alone; libvterm brings back the saved visibility and leaves the
// character set. A frame that goes by the saved cursor leaves both as the frame needs them.
TEST_P(ScreenWriterOnEveryTerminal, ARestoredCursorLeavesVisibilityAndCharacterSetAsTheFrameNeeds) {
  const TerminalKind& kind = GetParam();
  VtermScreen t(kind.rows, kind.columns, kind.unicode);
  const uint8_t text = makeAttr(7, 1), status = makeAttr(1, 7);
  ScreenCells cells = screenOf(Cell{' ', text});
  // The status field (a line character, then a digit) changes in every frame, and so does a
  // cell far from it; the cursor is shown in some frames and hidden in others.
  const int shown[] = {2, 2, 2, 0, 2, 0, 0, 2, 0, 2, 2, 0, 2, 0, 2, 2};
  for (int i = 0; i < static_cast<int>(std::size(shown)); ++i) {
    cells[static_cast<size_t>(cellIndex(1, 74))] = Cell{static_cast<uint8_t>(i % 3 ? 196 : '-'), status};
    cells[static_cast<size_t>(cellIndex(1, 75))] = Cell{static_cast<uint8_t>('0' + i % 10), status};
    cells[static_cast<size_t>(cellIndex(14, 6 + i))] = Cell{static_cast<uint8_t>(i % 2 ? 'x' : 196), text};
    t.feed(frame(w, cells, 13, 7 + i, shown[i]));
    ASSERT_EQ(differenceFrom(t, codes, cells), "") << "frame " << i;
    ASSERT_EQ(t.cursorVisible(), shown[i] != 0) << "frame " << i;
  }
}
