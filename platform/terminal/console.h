#pragma once
// The text console: an 80 x 25 memory screen with a cursor and the colours that later output
// uses. Everything the program shows is written here as cells; the terminal presenter shows
// the cells, and tests read them back.
#include <string>
#include <string_view>

#include "platform/terminal/cell.h"

// The console's whole state: the cells, the cursor, the current colours and the two-deep
// stack of saved screens.
struct Console {
  ScreenCells cells{};
  int row = 1;                  // cursor row, 1-25
  int col = 1;                  // cursor column, 1-80 (81: the next character wraps first)
  bool cursorVisible = false;
  int startLine = 1;            // cursor shape as the first and last scan line of the cell
  int stopLine = 13;
  int fg = 7;
  int bg = 0;
  ScreenCells saved[2]{};
  int savedCount = 0;
};

Console& console();
void resetConsole();  // blank screen in 7 on 0, cursor hidden at 1,1, nothing saved

constexpr int keep = -1;  // "leave this value as it is" for locate()

void clear();
void setColours(int fg, int bg);
void setColours(int fg);
void locate(int row = keep, int col = keep, int visible = keep, int startLine = keep,
            int stopLine = keep);
void hideCursor();
void print(std::string_view text);
void printLine(std::string_view text = {});
void printAt(int row, int col, std::string_view text);
void spaces(int count);

Cell cellAt(int row, int col);
void putCell(int row, int col, uint8_t ch, uint8_t attr);
// A cell shown as the braille pattern `dots` (bit 0 the top left dot, as Unicode numbers them)
// where the terminal takes UTF-8, else as the byte `fallback`.
void putBrailleCell(int row, int col, uint8_t dots, uint8_t fallback, uint8_t attr);
uint8_t currentAttr();

// Whole-screen copies on a stack two deep. A third save while two are held drops the older
// one, so the stack never overflows and the newest screen can always be given back.
void saveScreen();
void restoreScreen();
Cell savedCell(int row, int col);

// The characters of a screen row from col, count cells long (for tests and checks).
std::string screenText(int row, int col = 1, int count = screenColumns);
