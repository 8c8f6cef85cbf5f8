#pragma once
// The editor's screen operations and the steps of its command loop at which every key
// handler continues.

#include "editor/letter_buffer.h"

// The window's place on the screen: letter lines on rows 3-18, text columns 1-72 on screen
// columns 5-76, the paragraph glyph in column 77, messages on row 25.
constexpr int firstWindowRow = 3;
constexpr int lastWindowRow = 18;
constexpr int windowLines = lastWindowRow - firstWindowRow + 1;
constexpr int lastTopLine = letterLines - windowLines + 1;  // 135: the window never passes line 150
constexpr int firstColumn = 5;
constexpr int lastColumn = 76;
constexpr int markGlyphColumn = 77;
constexpr int messageRow = 25;

// Where a handler continues the command loop.
enum class Step {
  Redraw,        // redrawWindow, then SettleCursor
  ScrollRedraw,  // scrollRedraw, then SettleCursor
  SettleCursor,  // step off an anchor mark, clamp the row, then Status
  Status,        // showStatus, then Cursor
  Cursor,        // place the visible block cursor, then AwaitKey
  AwaitKey,      // wait for a key and dispatch it
  Leave,         // the editor is left (F8 saved, or Esc Esc): the letter list follows
};

void drawWindowLine(int n);   // letter line n on its window row
void refreshCursorCell();     // the cursor's cell in the normal pair
void showStatus();
void drawEditorLegend();      // rows 20-23; leaves the normal pair selected
void drawTitleBar();          // row 1: the letter's title, centred, in the highlight pair
void drawFrame();             // the double frame around the window and the legend
void writeLineText(int row, int n);  // text columns 1-72 of line n at screen columns 5-76, normal pair

Step insertModeOn();
Step insertModeOff();
Step moveRight();             // the Right move (also used after typing)
