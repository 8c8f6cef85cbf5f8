// The terminal presenter sending the memory screen to a terminal: one changed cell, nothing
// changed, every cell changed, and the editor's frames for a typed character and a cursor move
// (the cell, the column in the status line, the cursor). "bytes" is what went to the terminal
// for one frame.
#include <cstdint>
#include <string>

#include "bench_support.h"
#include "pipe_sink.h"
#include "platform/terminal/console.h"
#include "platform/terminal/terminal.h"

namespace {
ScreenCells filledScreen(uint8_t ch, uint8_t attr) {
  ScreenCells cells;
  cells.fill(Cell{ch, attr});
  return cells;
}

// Whether the presenter sends anything to standard output at all: its first frame, which
// draws the whole screen, is looked at once.
bool presenterWrites() {
  static const bool writes = [] {
    beginCapture();
    resetConsole();
    terminalPresent();
    const bool wrote = takeCapturedBytes() > 0;
    endCapture();
    return wrote;
  }();
  return writes;
}

// Runs frame() then the presenter in each iteration, with the output captured.
template <class Frame>
void presentFrames(benchmark::State& state, Frame frame) {
  if (!presenterWrites()) {
    state.SkipWithError("the presenter wrote nothing to standard output");
    return;
  }
  beginCapture();
  resetConsole();
  locate(1, 1, 1);
  frame();
  terminalPresent();  // the screen as the frames leave it, so the first one is no different
  takeCapturedBytes();
  for (auto _ : state) {
    frame();
    terminalPresent();
  }
  const uint64_t bytes = takeCapturedBytes();
  endCapture();
  state.counters["bytes"] = benchmark::Counter(static_cast<double>(bytes), benchmark::Counter::kAvgIterations);
}

// The editor's status line as it shows the text column ("C= 7" at row 1, the number from
// column 74), and the cursor standing at that column of the letter's first window row.
void showColumn(int column) {
  std::string digits = std::to_string(column);
  digits.resize(3, ' ');
  for (int i = 0; i < 3; ++i) putCell(1, 74 + i, static_cast<uint8_t>(digits[static_cast<size_t>(i)]), makeAttr(0, 3));
  locate(3, column + 4, 1);
}
}  // namespace

static void BM_PresentOneCell(benchmark::State& state) {
  bool flip = false;
  presentFrames(state, [&] {
    flip = !flip;
    putCell(12, 40, flip ? 'a' : 'b', makeAttr(15, 1));
  });
}
BENCHMARK(BM_PresentOneCell);

static void BM_PresentUnchanged(benchmark::State& state) {
  presentFrames(state, [] {});
}
BENCHMARK(BM_PresentUnchanged);

// Every cell changes its character and its colours: the cost of a full repaint.
static void BM_PresentFullRepaint(benchmark::State& state) {
  const ScreenCells screens[2] = {filledScreen('a', makeAttr(15, 1)), filledScreen(196, makeAttr(0, 3))};
  int which = 0;
  presentFrames(state, [&] {
    which = 1 - which;
    console().cells = screens[which];
  });
}
BENCHMARK(BM_PresentFullRepaint);

// A character typed in overwrite mode, along the line and back to its start (columns 1 to 72).
static void BM_PresentTypedCharacter(benchmark::State& state) {
  int column = 0;
  presentFrames(state, [&] {
    column = column % 71 + 1;
    putCell(3, column + 4, static_cast<uint8_t>('a' + column % 26), makeAttr(15, 1));
    showColumn(column + 1);
  });
}
BENCHMARK(BM_PresentTypedCharacter);

// Right along the line and back to its start: the status line's column and the cursor.
static void BM_PresentCursorMove(benchmark::State& state) {
  int column = 0;
  presentFrames(state, [&] {
    column = column % 72 + 1;
    showColumn(column);
  });
}
BENCHMARK(BM_PresentCursorMove);
