#pragma once
// The screen as the PC holds it: 80 x 25 cells of character byte and attribute byte.
#include <array>
#include <cstdint>

constexpr int screenRows = 25;
constexpr int screenColumns = 80;

// One character cell: a code page 437 byte and its colour attribute
// (low nibble foreground, high nibble background, both 0-15). A cell may also carry a braille
// pattern (dots + 1; 0 for none), which a terminal that takes UTF-8 shows in its place; others
// show the byte.
struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  uint16_t braille = 0;
  bool operator==(const Cell&) const = default;
};

using ScreenCells = std::array<Cell, screenRows * screenColumns>;

// Index of (row, col), both counted from 1.
constexpr int cellIndex(int row, int col) { return (row - 1) * screenColumns + (col - 1); }

// A colour value as the program holds it (a field that is not a number gives -1) made a
// palette index: negative values show as black, others wrap into 0-15.
constexpr int paletteColour(int value) { return value < 0 ? 0 : value % 16; }

constexpr uint8_t makeAttr(int fg, int bg) {
  return static_cast<uint8_t>((paletteColour(bg) << 4) | paletteColour(fg));
}
constexpr int attrForeground(uint8_t attr) { return attr & 0x0F; }
constexpr int attrBackground(uint8_t attr) { return attr >> 4; }
