// The help file, whatever its bytes and length: the window opens on any page, turns pages
// inside its run, always shows the file's bytes of the front page as glyphs, and leaves the
// screen as it found it.
//
// Input: the first page, the number of frames, the number of turns and the turns, then the file.
#include <algorithm>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "help/help_viewer.h"
#include "platform/terminal/console.h"

namespace {
uint8_t shownByte(const std::string& file, long position) {
  if (position < 0 || position >= helpBufferSize || position >= static_cast<long>(file.size())) return ' ';
  uint8_t b = static_cast<uint8_t>(file[static_cast<size_t>(position)]);
  return b == 0 ? ' ' : b;
}

void checkFrontPage(const std::string& file) {
  const HelpViewer& v = helpViewer();
  if (v.front == 0) return;
  const int k = v.front;
  const long start = static_cast<long>(v.filePage - 1) * helpPageSize;
  for (int r = 0; r < helpPageRows; ++r)
    for (int c = 0; c < helpPageColumns; ++c) {
      const int row = k + 2 + r, col = k + 3 + c;
      if (row > screenRows || col > screenColumns) continue;
      FUZZ_CHECK(cellAt(row, col).ch == shownByte(file, start + r * helpPageColumns + c),
                 "the front frame does not show its page");
    }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  const int startPage = in.number(1, 30);
  const int frames = in.number(1, 12);
  std::vector<int> turns;
  for (int i = 0, n = in.byte() % 32; i < n; ++i) turns.push_back(in.byte() & 1 ? 1 : -1);
  const std::string file = in.rest();

  freshPackage();
  freshProgram();
  writePackageFile("A/MGMT_TUT.HLP", file);
  for (int r = 1; r <= screenRows; ++r) printAt(r, 1, std::string(screenColumns, static_cast<char>('A' + r)));
  const ScreenCells before = console().cells;

  saveScreen();
  openHelp("A:MGMT_TUT.HLP", startPage, frames);
  FUZZ_CHECK(helpViewer().front == 1, "a readable help file drew no window");
  checkFrontPage(file);
  int position = 1;
  for (int t : turns) {
    if ((t > 0 && position == frames) || (t < 0 && position == 1)) continue;
    position += t;
    turnPage(t);
    FUZZ_CHECK(helpViewer().front == position, "the front frame is not the page turned to");
    checkFrontPage(file);
  }
  restoreScreen();
  FUZZ_CHECK(console().cells == before, "the help window left marks on the screen");
  return 0;
}
