#pragma once
// The help window: the text of the help file and the cascade of page frames drawn over the
// screen, cell by cell through the memory screen.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

constexpr int helpBufferSize = 18432;  // the most of a help file the window holds
constexpr int helpPageSize = 750;      // one page: 15 rows of 50 characters, no line ends
constexpr int helpPageRows = 15;
constexpr int helpPageColumns = 50;

// The help text held for the rest of the run, and where the open window stands.
struct HelpViewer {
  std::array<uint8_t, helpBufferSize> text{};  // the file's first bytes; zero past its end
  bool holdsFile = false;   // text holds the file named below
  std::string fileName;     // as the program names it ("A:MGMT_TUT.HLP")
  std::string directory;    // the package directory the name was read in
  int filePage = 0;         // the page of the file shown in the front frame
  int frameCount = 0;       // frames of this help run, one per page that can be reached
  int front = 0;            // the frame in front, 1 to frameCount
};

// How many pages of the file a help run from startPage can reach: the pages it holds from
// there to its end (the window holds its first helpBufferSize bytes), as many as the frames of
// the cascade fit on the screen (8), and never fewer than one. Reads the file's size only.
int helpPagesFrom(std::string_view fileName, int startPage);

HelpViewer& helpViewer();
void resetHelpViewer();  // no text held, window closed (tests)

// Reads the file when the text is not already held, then draws all frames of the run with
// frame 1 in front showing startPage. A file that cannot be read draws nothing.
void openHelp(std::string_view fileName, int startPage, int pageCount);

// +1 brings the next frame to the front with the next page, -1 the previous one. The caller
// has checked that the move stays inside the run.
void turnPage(int direction);
