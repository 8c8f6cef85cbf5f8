#include "platform/curses_io.h"

#include <curses.h>
#include <langinfo.h>

#include <array>
#include <clocale>
#include <cstdio>
#include <cstring>

#include "platform/codepage.h"
#include "platform/colours.h"
#include "platform/keymap.h"

namespace {
SCREEN* theScreen = nullptr;
bool unicode = false;
int colourCount = 0;
int cursorVisibility = -1;
std::array<int, 256> pairOfAttr{};  // colour pair for each attribute byte; 0 not yet made
int nextPair = 1;

// The colour pair and video attributes that show a PC attribute byte.
void colourOf(uint8_t attr, int& pair, attr_t& video) {
  video = A_NORMAL;
  pair = 0;
  if (colourCount < 8) {
    // A terminal without colours: dark text on a light ground shows reversed.
    if ((attr >> 4) > (attr & 0x0F)) video |= A_REVERSE;
    return;
  }
  TerminalColours c = terminalColours(attr, colourCount);
  if (c.bold) video |= A_BOLD;
  int& p = pairOfAttr[attr];
  if (p == 0 && nextPair < COLOR_PAIRS) {
    if (init_extended_pair(nextPair, c.fg, c.bg) == OK) p = nextPair++;
  }
  pair = p;
}
}  // namespace

bool cursesStart() {
  std::setlocale(LC_ALL, "");
  unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  theScreen = newterm(nullptr, stdout, stdin);
  if (!theScreen) {
    std::fprintf(stderr, "letters: this terminal cannot be used (TERM is not known)\n");
    return false;
  }
  set_term(theScreen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  set_escdelay(25);
  if (has_colors() && start_color() == OK) colourCount = COLORS;
  pairOfAttr.fill(0);
  nextPair = 1;
  cursorVisibility = -1;
  return true;
}

void cursesEnd() {
  if (theScreen) endwin();
}

void cursesResume() {
  if (!theScreen) return;
  reset_prog_mode();
  cursorVisibility = -1;  // the terminal's cursor is as endwin() left it
  clearok(curscr, TRUE);
  doupdate();
}

bool cursesUnicode() { return unicode; }

void cursesResize(int rows, int cols) {
  if (theScreen && rows > 0 && cols > 0) resizeterm(rows, cols);
}

int cursesRows() { return LINES; }
int cursesColumns() { return COLS; }

void cursesPutCell(int row, int col, Cell cell) {
  int pair = 0;
  attr_t video = A_NORMAL;
  colourOf(cell.attr, pair, video);
  wchar_t text[2] = {L' ', 0};
  if (unicode) {
    char32_t u = cp437Unicode[cell.ch];
    text[0] = u == 0 ? L' ' : static_cast<wchar_t>(u);
  } else {
    AsciiGlyph g = cp437Ascii(cell.ch);
    if (g.lineDrawing != 0 && acs_map[static_cast<unsigned char>(g.lineDrawing)] != 0) {
      // The line-drawing set is named by VT100 letters in the alternate character set.
      text[0] = static_cast<wchar_t>(g.lineDrawing);
      video |= A_ALTCHARSET;
    } else {
      text[0] = static_cast<wchar_t>(g.ascii);
    }
  }
  cchar_t cc;
  setcchar(&cc, text, video, 0, &pair);
  mvwadd_wchnstr(stdscr, row, col, &cc, 1);
}

void cursesErase() { werase(stdscr); }

void cursesText(int row, int col, const char* text) {
  mvwaddnstr(stdscr, row, col, text, COLS > col ? COLS - col : 0);
}

void cursesCursor(int row, int col, int visibility) {
  if (visibility != cursorVisibility) {
    curs_set(visibility);
    cursorVisibility = visibility;
  }
  wmove(stdscr, row, col);
}

void cursesFlush(bool repaintAll) {
  if (repaintAll) clearok(curscr, TRUE);
  wnoutrefresh(stdscr);
  doupdate();
}

void cursesBeep() { beep(); }

CursesInput cursesReadKey() {
  CursesInput in;
  wint_t ch = 0;
  int r = wget_wch(stdscr, &ch);
  if (r == ERR) return in;
  in.input = true;
  if (r == KEY_CODE_YES) {
    if (ch == KEY_RESIZE) {
      in.resized = true;
      return in;
    }
    in.key = keyFromCurses(static_cast<int>(ch));
  } else {
    in.key = keyFromCharacter(static_cast<char32_t>(ch));
  }
  return in;
}
