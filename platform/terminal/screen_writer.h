#pragma once
// The screen writer: turns the memory screen into the bytes a terminal needs to show it. It
// remembers what the terminal shows (cells, cursor, colours) after each frame, so that a frame
// sends only the cells that changed, reaches them by the shortest cursor moves and changes
// colours only where they differ. It never writes to the terminal itself: the bytes of a frame
// collect in `out`, and the caller sends them with one write.
#include <array>
#include <cstdint>
#include <string>

#include "platform/terminal/cell.h"

// The terminal's control strings the writer uses, taken once from its description.
struct TerminalCodes {
  // Cursor moves are the ECMA-48 forms (CUP, CUU, CUD, CUF, CUB, CHA): the writer formats
  // them itself and takes a relative move where it is shorter. Otherwise every move is an
  // absolute one through cursorTo, which formats cursorAddress (row and column from 0).
  bool ansiMoves = false;
  std::string cursorAddress;
  std::string (*cursorTo)(const std::string& cursorAddress, int row, int col) = nullptr;
  // Colours: 0 for none (light grounds show reversed), 8 (bright text is bold), 16 or more.
  int colours = 0;
  // The colours are ECMA-48 SGR numbers, so foreground and background go in one code.
  bool ansiColours = false;
  std::array<std::string, 16> foreground{}, background{};  // each colour's own code otherwise
  std::string reset, bold, reverse;
  bool unicode = false;                       // glyphs are sent as UTF-8
  std::string lineDrawingOn, lineDrawingOff;  // the line-drawing set; empty when there is none
  std::string lineDrawingSetUp;               // makes that set ready (enacs); empty when not needed
  std::array<char, 128> lineDrawing{};        // VT100 letter to the terminal's character (0: none)
  // Saving and restoring the cursor with its colours (the DEC pair); empty when not used.
  // Terminals differ in what else the pair keeps: xterm's restore brings back the character
  // set and leaves the cursor's visibility alone, libvterm's does the reverse, so after a
  // restore the writer takes neither as known where the saved one differs from the present.
  std::string saveCursor, restoreCursor;
  // Each turns the cursor so from any state: hidden, normal, block ("very visible").
  std::string hideCursor, showCursor, blockCursor;
  std::string clearScreen;
  bool backgroundErase = false;   // a clear fills the screen with the current background
  bool lastCellScrolls = false;   // writing the bottom right cell scrolls the screen
  std::string bell;
  // Marking pasted text on and off (bracketed paste); empty where the terminal has no such mode.
  std::string pasteOn, pasteOff;
  // The description's string that sets the terminal's clipboard (two strings: which clipboard,
  // then the text in base64); empty where it has none.
  std::string clipboardSet;
};

// The colours and video attributes the terminal is drawing with.
struct Pen {
  int16_t fg = -1, bg = -1;  // terminal colour numbers; -1 the terminal's default
  bool bold = false, reverse = false;
  bool operator==(const Pen&) const = default;
};

// A cursor position with the pen, character set and cursor visibility that go with it (the
// saved cursor).
struct PenPlace {
  int row = -1, col = -1;
  Pen pen;
  int lineDrawing = 0;
  int visibility = -1;
};

// The writer and what it knows of the terminal. Rows and columns count from 0.
struct ScreenWriter {
  TerminalCodes codes;
  int terminalRows = screenRows, terminalColumns = screenColumns;
  ScreenCells shown{};      // the cells as the terminal shows them (blanks kept by their look)
  bool shownValid = false;  // false: the next frame draws every cell
  ScreenCells lastCells{};  // the memory screen as the last frame had it (a row alike is skipped whole)
  int row = -1, col = -1;   // the terminal's cursor; -1 when not known
  Pen pen;
  bool penKnown = false;
  int lineDrawing = -1;     // the line-drawing set is on (1), off (0), not known (-1)
  int visibility = -1;      // cursor hidden (0), normal (1), block (2); -1 not known
  // The cursor the writer saved and has not gone back to since (row -1: none). A restore uses
  // it up: terminals differ in what a second restore after one save does.
  PenPlace saved;
  bool savedUsed = false;   // this frame saved the cursor and has not gone back to it yet
  // Where the last frame's runs of changed cells began (row * 80 + column): a place that
  // changes in frame after frame is the one worth keeping as the saved cursor.
  std::array<int, 16> lastStarts{};
  int lastStartCount = 0;
  std::string out;          // the bytes of the frames built since the caller last sent them
};

// The terminal shows something the writer does not know (a start, a resize, a resume): the
// next frame clears it and draws everything.
void forgetTerminal(ScreenWriter& w);

// Appends the bytes that make the terminal show cells with the cursor at (cursorRow,
// cursorCol) and the given visibility (0 hidden, 1 normal, 2 block).
void writeFrame(ScreenWriter& w, const ScreenCells& cells, int cursorRow, int cursorCol, int visibility);

// Appends a cleared screen with text in its top left corner and the cursor hidden (the notice
// shown while the terminal is too small); the next frame draws everything again.
void writeNotice(ScreenWriter& w, const char* text);

// Appends what gives the terminal back its own colours, its normal character set and a normal
// cursor, and saves that (at the start of the bottom row) as the saved cursor: leaving the
// alternate screen brings back the saved cursor on some terminals (libvterm).
void writeRestore(ScreenWriter& w);
