#include "platform/curses_io.h"

#include <curses.h>
#include <langinfo.h>
#include <term.h>
#undef bell  // term.h names every capability as a macro; this one is a field of the codes
#include <unistd.h>

#include <algorithm>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

namespace {
SCREEN* theScreen = nullptr;

// What gives the terminal back, made at start so that a crash handler only writes it.
char restoreBytes[128];
size_t restoreLength = 0;

// A string capability without its padding (delays in "$<...>"; a pseudo-terminal needs none).
std::string withoutPadding(const char* s) {
  std::string out;
  if (!s) return out;
  for (const char* p = s; *p; ++p) {
    if (p[0] == '$' && p[1] == '<') {
      const char* end = std::strchr(p, '>');
      if (end) {
        p = end;
        continue;
      }
    }
    out += *p;
  }
  return out;
}

const char* capability(const char* name) {
  char* s = tigetstr(name);
  return s == reinterpret_cast<char*>(-1) ? nullptr : s;
}

std::string text(const char* name) { return withoutPadding(capability(name)); }

std::string formatted(const char* name, int a) {
  const char* s = capability(name);
  return s ? withoutPadding(tiparm(s, a)) : std::string{};
}

std::string absoluteMove(int row, int col) {
  const char* s = capability("cup");
  return s ? withoutPadding(tiparm(s, row, col)) : std::string{};
}

// Whether the description's cursor moves are the ECMA-48 ones the writer can form itself.
bool ansiMoves() {
  const char* cup = capability("cup");
  if (!cup || withoutPadding(tiparm(cup, 4, 9)) != "\x1b[5;10H") return false;
  return formatted("cuf", 5) == "\x1b[5C" && formatted("cub", 5) == "\x1b[5D" && formatted("cuu", 5) == "\x1b[5A" &&
         formatted("cud", 5) == "\x1b[5B" && formatted("hpa", 9) == "\x1b[10G" && text("cub1") == "\b";
}

// The SGR number a colour has on ECMA-48 terminals.
std::string ansiColour(int colour, bool background) {
  int base = colour < 8 ? (background ? 40 : 30) + colour : (background ? 100 : 90) + colour - 8;
  return "\x1b[" + std::to_string(base) + "m";
}

void takeColours(TerminalCodes& codes) {
  int colours = tigetnum("colors");
  const char* setaf = capability("setaf");
  const char* setab = capability("setab");
  if (colours < 8 || !setaf || !setab) {
    codes.colours = 0;
    return;
  }
  codes.colours = colours;
  int count = colours < 16 ? 8 : 16;
  codes.ansiColours = true;
  for (int c = 0; c < count; ++c) {
    codes.foreground[static_cast<size_t>(c)] = withoutPadding(tiparm(setaf, c));
    codes.background[static_cast<size_t>(c)] = withoutPadding(tiparm(setab, c));
    codes.ansiColours = codes.ansiColours && codes.foreground[static_cast<size_t>(c)] == ansiColour(c, false) &&
                        codes.background[static_cast<size_t>(c)] == ansiColour(c, true);
  }
}

void takeLineDrawing(TerminalCodes& codes) {
  codes.lineDrawingOn = text("smacs");
  codes.lineDrawingOff = text("rmacs");
  codes.lineDrawing.fill(0);
  const char* pairs = capability("acsc");
  if (codes.lineDrawingOn.empty() || !pairs) {
    codes.lineDrawingOn.clear();
    codes.lineDrawingOff.clear();
    return;
  }
  for (const char* p = pairs; p[0] && p[1]; p += 2) {
    auto letter = static_cast<unsigned char>(p[0]);
    if (letter < 128) codes.lineDrawing[letter] = p[1];
  }
}

void makeRestoreBytes(const TerminalCodes& codes) {
  ScreenWriter w;
  w.codes = codes;
  writeRestore(w);
  restoreLength = std::min(w.out.size(), sizeof restoreBytes);
  std::memcpy(restoreBytes, w.out.data(), restoreLength);
}
}  // namespace

bool cursesStart(TerminalCodes& codes) {
  // Only the character type matters here (UTF-8 or not); the other categories stay "C".
  std::setlocale(LC_CTYPE, "");
  theScreen = newterm(nullptr, stdout, stdin);
  if (!theScreen) {
    std::fprintf(stderr, "letters: this terminal cannot be used (TERM is not known)\n");
    return false;
  }
  set_term(theScreen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);  // the cursor keys in the mode the key strings are written for

  codes = TerminalCodes{};
  codes.unicode = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  codes.ansiMoves = ansiMoves();
  codes.cursorTo = absoluteMove;
  takeColours(codes);
  codes.reset = text("sgr0");
  codes.bold = text("bold");
  codes.reverse = text("rev");
  takeLineDrawing(codes);
  // The DEC pair keeps the colours and character set with the position.
  if (text("sc") == "\x1b" "7" && text("rc") == "\x1b" "8") {
    codes.saveCursor = "\x1b" "7";
    codes.restoreCursor = "\x1b" "8";
  }
  codes.hideCursor = text("civis");
  codes.showCursor = text("cnorm");
  codes.blockCursor = text("cvvis");
  if (codes.blockCursor.empty()) codes.blockCursor = codes.showCursor;
  codes.clearScreen = text("clear");
  codes.backgroundErase = tigetflag("bce") > 0;
  codes.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  codes.bell = text("bel");
  if (codes.bell.empty()) codes.bell = "\a";
  makeRestoreBytes(codes);
  return true;
}

void cursesEnd() {
  if (!theScreen) return;
  for (size_t done = 0; done < restoreLength;) {
    ssize_t n = ::write(STDOUT_FILENO, restoreBytes + done, restoreLength - done);
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
  endwin();
}

void cursesResume() {
  if (!theScreen) return;
  reset_prog_mode();
  // ncurses takes the alternate screen and keypad mode back on its next update.
  clearok(curscr, TRUE);
  doupdate();
}

void cursesResize(int rows, int cols) {
  if (theScreen && rows > 0 && cols > 0) resize_term(rows, cols);
}

int cursesRows() { return LINES; }
int cursesColumns() { return COLS; }

std::vector<KeySequence> cursesKeyStrings() {
  std::vector<KeySequence> strings;
  for (const KeyCapability& k : keyCapabilityTable())
    if (const char* s = capability(k.name)) strings.push_back({s, k.key});
  return strings;
}
