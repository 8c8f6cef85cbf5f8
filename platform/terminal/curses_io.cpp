#include "platform/terminal/curses_io.h"

#include <curses.h>
#include <langinfo.h>
#include <sys/ioctl.h>
#include <term.h>
#include <termios.h>
#undef bell  // term.h names every capability as a macro; this one is a field of the codes
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

namespace {
bool started = false;
termios shellModes{}, programModes{};  // the terminal's modes as found, and the program's
bool haveModes = false;                // false: the output is no terminal
int terminalRows = 0, terminalColumns = 0;  // the terminal's size as last told

// What gives the terminal back, made at start so that a crash handler only writes it.
char restoreBytes[256];
size_t restoreLength = 0;

// Writes all of bytes to the terminal (only system calls: also from a crash handler).
void writeAll(std::string_view bytes) {
  for (size_t done = 0; done < bytes.size();) {
    ssize_t n = ::write(STDOUT_FILENO, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    done += static_cast<size_t>(n);
  }
}

// The modes are set once the output written before has gone out, as the terminal's own
// programs do.
void setModes(const termios& modes) {
  while (haveModes && ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &modes) != 0 && errno == EINTR) {
  }
}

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

// One control sequence of a string, or one character that is none.
struct Piece {
  std::string text;
  std::string mode;  // for a mode set or reset (SM, RM, DECSET, DECRST) of one mode: "?25", "34"
};

// A string in its pieces, with a mode set or reset of several modes at once ("CSI ? 12;25 h")
// made one piece for each mode: some terminals (libvterm) take only the first mode of a list.
std::vector<Piece> piecesOf(const std::string& s) {
  std::vector<Piece> pieces;
  for (size_t i = 0; i < s.size();) {
    if (s.compare(i, 2, "\x1b[") == 0) {
      size_t end = i + 2;
      while (end < s.size() && !(s[end] >= 0x40 && s[end] <= 0x7E)) ++end;
      if (end == s.size()) {
        pieces.push_back({s.substr(i), ""});
        break;
      }
      std::string params = s.substr(i + 2, end - i - 2);
      std::string leader = !params.empty() && params[0] == '?' ? "?" : "";
      std::string numbers = params.substr(leader.size());
      bool modes = (s[end] == 'h' || s[end] == 'l') && !numbers.empty() &&
                   numbers.find_first_not_of("0123456789;") == std::string::npos;
      if (modes) {
        size_t from = 0;
        for (size_t to; from <= numbers.size(); from = to + 1) {
          to = numbers.find(';', from);
          if (to == std::string::npos) to = numbers.size();
          std::string mode = leader + numbers.substr(from, to - from);
          if (mode != leader) pieces.push_back({"\x1b[" + mode + s[end], mode});
        }
      } else {
        pieces.push_back({s.substr(i, end + 1 - i), ""});
      }
      i = end + 1;
    } else {
      pieces.push_back({std::string(1, s[i]), ""});
      ++i;
    }
  }
  return pieces;
}

std::string joined(const std::vector<Piece>& pieces) {
  std::string s;
  for (const Piece& p : pieces) s += p.text;
  return s;
}

// What does first, then then: a mode of first that then sets again is left out of first.
std::string followedBy(const std::string& first, const std::string& then) {
  std::vector<Piece> later = piecesOf(then);
  std::string s;
  for (const Piece& p : piecesOf(first)) {
    bool again = false;
    for (const Piece& q : later) again = again || (!p.mode.empty() && p.mode == q.mode);
    if (!again) s += p.text;
  }
  return s + joined(later);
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

std::string formatted2(const char* name, int a, int b) {
  const char* s = capability(name);
  return s ? withoutPadding(tiparm(s, a, b)) : std::string{};
}

// The description's cursor address formatted (tiparm needs no terminal set up).
std::string absoluteMove(const std::string& cup, int row, int col) {
  return cup.empty() ? std::string{} : withoutPadding(tiparm(cup.c_str(), row, col));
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

TerminalCodes theCodes;

// What takes the terminal over for the screens, or takes it again after it was given back
// (again): the alternate screen, the whole screen as the scrolling region, plain colours,
// insert mode off, lines that wrap at the right margin as the description has them, the
// keypad's application mode (the key strings are written for it) and the cursor hidden until
// the first frame shows it; a terminal that can neither hide nor show it is cleared instead.
std::string takeOverBytes(bool again, int rows) {
  std::string s;
  if (again) s += text("smkx");
  if (!again) s += text("enacs");
  s += text("smcup");
  s += formatted2("csr", 0, rows - 1);
  if (again) s += text("civis").empty() ? text("cnorm") : text("civis");  // the cursor as it was left
  std::string reset = text("sgr0");
  s += reset.empty() ? text("rmacs") : reset;
  s += text("rmir");
  if (!text("smam").empty() && !text("rmam").empty()) s += tigetflag("am") > 0 ? text("smam") : text("rmam");
  if (!again) {
    s += text("smkx");
    if (!text("civis").empty()) s += text("civis");
    else if (text("cnorm").empty()) s += text("clear");
  }
  if (again) s += text("clear");
  return s;
}

// What gives the terminal back after the writer's plain colours, normal character set and
// normal cursor: the cursor at the start of the bottom row, the normal screen, a carriage
// return (a terminal's tab count starts from the cursor again) and the keypad's normal mode.
std::string giveBackBytes(int rows) {
  std::string s;
  std::string cup = text("cup");
  if (!cup.empty()) s += withoutPadding(tiparm(cup.c_str(), rows - 1, 0));
  if (!text("civis").empty()) s += text("cnorm");
  s += text("rmcup");
  s += '\r';
  s += text("rmkx");
  return s;
}

void makeRestoreBytes() {
  ScreenWriter w;
  w.codes = theCodes;
  w.terminalRows = terminalRows;
  writeRestore(w);
  w.out += giveBackBytes(terminalRows);
  size_t length = std::min(w.out.size(), sizeof restoreBytes);
  restoreLength = 0;  // a crash meanwhile writes nothing rather than half of it
  std::memcpy(restoreBytes, w.out.data(), length);
  restoreLength = length;
}

// The codes of the description ncurses has set up (cur_term).
void takeCodes(TerminalCodes& codes, bool unicode) {
  codes = TerminalCodes{};
  codes.unicode = unicode;
  codes.ansiMoves = ansiMoves();
  if (const char* cup = capability("cup")) codes.cursorAddress = cup;
  codes.cursorTo = absoluteMove;
  takeColours(codes);
  codes.reset = text("sgr0");
  codes.bold = text("bold");
  codes.reverse = text("rev");
  takeLineDrawing(codes);
  if (!codes.lineDrawingOn.empty()) codes.lineDrawingSetUp = text("enacs");
  // The DEC pair keeps the colours and character set with the position.
  if (text("sc") == "\x1b" "7" && text("rc") == "\x1b" "8") {
    codes.saveCursor = "\x1b" "7";
    codes.restoreCursor = "\x1b" "8";
  }
  // The "very visible" cursor (a block on the Linux console) does not show a hidden cursor
  // everywhere (screen, tmux): it is the normal one made very visible.
  codes.hideCursor = joined(piecesOf(text("civis")));
  codes.showCursor = joined(piecesOf(text("cnorm")));
  codes.blockCursor = followedBy(codes.showCursor, text("cvvis"));
  codes.clearScreen = text("clear");
  codes.backgroundErase = tigetflag("bce") > 0;
  codes.lastCellScrolls = tigetflag("am") > 0 && tigetflag("xenl") <= 0;
  codes.bell = text("bel");
  if (codes.bell.empty()) codes.bell = "\a";
  // Pasted text marked as such, where the description offers it, and only in the one form
  // the key strings decode (the marks around the text, PS and PE).
  codes.pasteOn = text("BE");
  codes.pasteOff = text("BD");
  if (codes.pasteOn.empty() || codes.pasteOff.empty() || text("PS").empty() || text("PE").empty()) {
    codes.pasteOn.clear();
    codes.pasteOff.clear();
  }
  if (const char* ms = capability("Ms")) codes.clipboardSet = ms;
}
}  // namespace

bool cursesStart(TerminalCodes& codes) {
  // Only the character type matters here (UTF-8 or not); the other categories stay "C".
  std::setlocale(LC_CTYPE, "");
  int error = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &error) != OK) {
    std::fprintf(stderr, "letters: this terminal cannot be used (TERM is not known)\n");
    return false;
  }
  // Keys come one byte at a time as typed, nothing is echoed or turned into a signal, and
  // output goes out as written. (Output that is no terminal, as in the presenter's benchmarks,
  // has no modes to set or give back.)
  haveModes = ::tcgetattr(STDOUT_FILENO, &shellModes) == 0;
  programModes = shellModes;
  programModes.c_lflag &= static_cast<tcflag_t>(~(ICANON | ISIG | IEXTEN | ECHO | ECHONL));
  programModes.c_iflag &= static_cast<tcflag_t>(~(ICRNL | INLCR | IGNCR | IXON | BRKINT | PARMRK));
  programModes.c_oflag &= static_cast<tcflag_t>(~ONLCR);
  programModes.c_cc[VMIN] = 1;
  programModes.c_cc[VTIME] = 0;
  setModes(programModes);
  started = true;
  takeCodes(codes, std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0);
  theCodes = codes;
  // The size as the terminal says it, else as its description does.
  winsize ws{};
  bool told = ::ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0;
  terminalRows = told ? ws.ws_row : std::max(tigetnum("lines"), 1);
  terminalColumns = told ? ws.ws_col : std::max(tigetnum("cols"), 1);
  writeAll(takeOverBytes(false, terminalRows));
  makeRestoreBytes();
  return true;
}

bool terminalCodesOf(const char* term, bool unicode, TerminalCodes& codes) {
  TERMINAL* previous = cur_term;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) {
    set_curterm(previous);
    return false;
  }
  takeCodes(codes, unicode);
  del_curterm(set_curterm(previous));
  return true;
}

bool terminalTakeOverOf(const char* term, int rows, std::string& takeOver, std::string& giveBack) {
  TERMINAL* previous = cur_term;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) {
    set_curterm(previous);
    return false;
  }
  takeOver = takeOverBytes(false, rows);
  giveBack = giveBackBytes(rows);
  del_curterm(set_curterm(previous));
  return true;
}

void cursesEnd() {
  if (!started) return;
  writeAll(std::string_view(restoreBytes, restoreLength));
  if (haveModes) ::tcsetattr(STDOUT_FILENO, TCSADRAIN, &shellModes);
}

void cursesResume() {
  if (!started) return;
  setModes(programModes);
  writeAll(takeOverBytes(true, terminalRows));
}

void cursesResize(int newRows, int newColumns) {
  if (!started || newRows <= 0 || newColumns <= 0) return;
  terminalRows = newRows;
  terminalColumns = newColumns;
  makeRestoreBytes();
}

std::string clipboardCode(const std::string& clipboardSet, const std::string& base64) {
  if (clipboardSet.empty()) return {};
  return withoutPadding(tiparm(clipboardSet.c_str(), "c", base64.c_str()));
}

int cursesRows() { return terminalRows; }
int cursesColumns() { return terminalColumns; }

std::vector<KeySequence> cursesKeyStrings() {
  std::vector<KeySequence> strings;
  for (const KeyCapability& k : keyCapabilityTable())
    if (const char* s = capability(k.name)) strings.push_back({s, k.key});
  return strings;
}

namespace {
// Runs `take` with the description TERM names as the current one, then puts the previous back.
template <typename Take>
void withDescription(const char* term, Take take) {
  TERMINAL* previous = cur_term;
  int error = 0;
  if (setupterm(term, STDOUT_FILENO, &error) != OK) {
    set_curterm(previous);
    return;
  }
  take();
  del_curterm(set_curterm(previous));
}
}  // namespace

std::vector<KeySequence> keyStringsOf(const char* term) {
  std::vector<KeySequence> strings;
  withDescription(term, [&] { strings = cursesKeyStrings(); });
  return strings;
}

std::string keyStringOf(const char* term, const char* name) {
  std::string s;
  withDescription(term, [&] {
    if (const char* c = capability(name)) s = c;
  });
  return s;
}
