#include "help/help_viewer.h"

#include <algorithm>
#include <filesystem>

#include "app/program.h"
#include "help/help.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/record_file.h"

namespace {
HelpViewer viewer;

constexpr uint8_t frameAttr = makeAttr(3, 0);   // cyan on black
constexpr uint8_t textAttr = makeAttr(15, 0);   // bright white on black
constexpr int frameHeight = 17;
constexpr int frameWidth = 52;
constexpr std::string_view footer = "Use PgUp & PgDn to scroll - Press ESC to exit";

// Frame k's top-left corner; each frame behind lies one row lower and one column further right.
int frameTop(int k) { return k + 1; }
int frameLeft(int k) { return k + 2; }

void putText(int row, int col, std::string_view text, uint8_t attr) {
  for (size_t i = 0; i < text.size(); ++i)
    putCell(row, col + static_cast<int>(i), static_cast<uint8_t>(text[i]), attr);
}

// Only the frame's lines: whatever lies inside stays.
void drawBorder(int k) {
  int top = frameTop(k), left = frameLeft(k);
  int bottom = top + frameHeight - 1, right = left + frameWidth - 1;
  putCell(top, left, 201, frameAttr);
  putCell(bottom, left, 200, frameAttr);
  for (int c = left + 1; c < right; ++c) {
    putCell(top, c, 205, frameAttr);
    putCell(bottom, c, 205, frameAttr);
  }
  putCell(top, right, 187, frameAttr);
  putCell(bottom, right, 188, frameAttr);
  for (int r = top + 1; r < bottom; ++r) {
    putCell(r, left, 186, frameAttr);
    putCell(r, right, 186, frameAttr);
  }
}

// The byte shown at a position of the file; nothing past the buffer is ever read.
uint8_t textByte(long position) {
  if (position < 0 || position >= helpBufferSize) return ' ';
  uint8_t b = viewer.text[static_cast<size_t>(position)];
  return b == 0 ? ' ' : b;
}

void drawFront() {
  int k = viewer.front;
  std::string header = "Help Page ";
  header += static_cast<char>(48 + k);
  putText(frameTop(k), k + 37, header, frameAttr);
  putText(frameTop(k) + frameHeight - 1, k + 5, footer, frameAttr);
  long start = static_cast<long>(viewer.filePage - 1) * helpPageSize;
  for (int r = 0; r < helpPageRows; ++r)
    for (int c = 0; c < helpPageColumns; ++c)
      putCell(k + 2 + r, k + 3 + c, textByte(start + r * helpPageColumns + c), textAttr);
}

// A cell of the screen saved when the window opened (frames past the eighth leave the screen).
void giveBack(int row, int col) {
  if (row > screenRows || col > screenColumns) return;
  Cell s = savedCell(row, col);
  putCell(row, col, s.ch, s.attr);
}

std::string currentDirectory() {
  std::error_code ec;
  return std::filesystem::current_path(ec).string();
}

// The text of the file into the buffer; false (buffer and name unchanged) when it cannot be read.
bool loadText(std::string_view fileName) {
  std::string dir = currentDirectory();
  if (viewer.holdsFile && viewer.fileName == fileName && viewer.directory == dir) return true;
  std::string bytes;
  if (!readWholeFile(fileName, bytes, helpBufferSize)) return false;
  viewer.text.fill(0);
  std::copy_n(bytes.begin(), std::min(bytes.size(), viewer.text.size()), viewer.text.begin());
  viewer.fileName = std::string(fileName);
  viewer.directory = dir;
  viewer.holdsFile = true;
  return true;
}
}  // namespace

int helpPagesFrom(std::string_view fileName, int startPage) {
  constexpr int framesThatFit = 8;  // frame k's bottom row is k + 17, on a screen of 25 rows
  std::string bytes;
  if (!readWholeFile(fileName, bytes, helpBufferSize)) return 1;
  const int pages = static_cast<int>((bytes.size() + helpPageSize - 1) / helpPageSize);
  return std::clamp(pages - startPage + 1, 1, framesThatFit);
}

HelpViewer& helpViewer() { return viewer; }
void resetHelpViewer() { viewer = HelpViewer{}; }

void openHelp(std::string_view fileName, int startPage, int pageCount) {
  viewer.filePage = startPage;
  viewer.frameCount = pageCount;
  viewer.front = 0;
  if (!loadText(fileName)) return;
  for (int k = pageCount; k >= 1; --k) drawBorder(k);
  viewer.front = 1;
  drawFront();
}

void turnPage(int direction) {
  if (viewer.front == 0) return;  // nothing was drawn: the file could not be read
  int k = viewer.front;
  if (direction > 0) {
    // Give back the part of frame k that frame k + 1 does not cover.
    int top = frameTop(k), left = frameLeft(k);
    for (int c = left; c < left + frameWidth; ++c) giveBack(top, c);
    for (int r = top; r < top + frameHeight; ++r) giveBack(r, left);
    ++viewer.filePage;
    ++viewer.front;
  } else {
    --viewer.filePage;
    --viewer.front;
    drawBorder(viewer.front + 1);  // wipes its header and footer: a plain frame behind
  }
  drawBorder(viewer.front);
  drawFront();
}

void showHelp() {
  Program& p = program();
  if (p.helpPage == 0) {
    beep();
    return;
  }
  hideCursor();
  saveScreen();
  openHelp(p.helpFilePath, p.helpPage, p.helpPageCount);
  int helpPosition = 1;
  for (;;) {
    Key k = waitKey();
    if (k == keyEsc) break;
    if (k == keyPgUp && helpPosition > 1) {
      --helpPosition;
      turnPage(-1);
    } else if (k == keyPgDn && helpPosition < p.helpPageCount) {
      ++helpPosition;
      turnPage(+1);
    }
  }
  restoreScreen();
  locate(keep, keep, 1);
}
