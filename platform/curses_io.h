#pragma once
// The thin layer over ncurses that the terminal presenter uses. It is kept apart because the
// ncurses header's names (clear, beep, ...) collide with the console's own.
#include "platform/cell.h"
#include "platform/keys.h"

// Sets up the terminal: locale, raw keys without echo, keypad decoding, a short escape
// delay, colours. False when the terminal cannot be used (the reason is on standard error).
bool cursesStart();
void cursesEnd();     // give the terminal back (endwin); safe from a crash handler
void cursesResume();  // take it again after cursesEnd()
bool cursesUnicode();  // the locale shows Unicode glyphs
void cursesResize(int rows, int cols);
int cursesRows();
int cursesColumns();

// Drawing into the next frame (rows and columns from 0); nothing shows before cursesFlush().
void cursesPutCell(int row, int col, Cell cell);
void cursesErase();
void cursesText(int row, int col, const char* text);
// visibility 0 hidden, 1 normal, 2 block.
void cursesCursor(int row, int col, int visibility);
void cursesFlush(bool repaintAll);
void cursesBeep();

// The next key already typed, read without waiting. `input` tells whether any input was
// taken at all (an unknown sequence gives input without a key); `resized` is set when
// ncurses itself reports a new size.
struct CursesInput {
  bool input = false;
  bool resized = false;
  Key key = noKey;
};
CursesInput cursesReadKey();
