#pragma once
// PC palette numbers on a terminal. The PC counts its colours with blue as the lowest bit,
// the terminal with red: PC 1 blue is terminal colour 4, PC 4 red is 1, 3 cyan is 6,
// 6 brown is 3; 8-15 are the bright forms of 0-7 on both.
#include <cstdint>

constexpr int terminalColourOf(int pc) {
  int low = pc & 7;
  return ((low & 1) << 2) | (low & 2) | ((low & 4) >> 2) | (pc & 8);
}

// The terminal colours and attribute that show one PC attribute byte.
struct TerminalColours {
  int fg;
  int bg;
  bool bold;  // with only 8 colours, a bright foreground is the bold form of its dark one
};

// colours: how many the terminal has (8, 16, 256 ...). A background above 7 is the bright
// background where the terminal has 16 colours, and its dark form where it has only 8.
constexpr TerminalColours terminalColours(uint8_t attr, int colours) {
  int fg = attr & 0x0F, bg = attr >> 4;
  if (colours >= 16) return {terminalColourOf(fg), terminalColourOf(bg), false};
  return {terminalColourOf(fg & 7), terminalColourOf(bg & 7), (fg & 8) != 0};
}
