#pragma once
// libvterm (the terminal inside some editors) as a model terminal of its own, independent of
// ours: bytes go in, cells, colours, the cursor and the character set come out. It is there
// only where libvterm was found when the tests were configured (LETTERS_HAVE_VTERM);
// vtermAvailable() says so, and a test without it skips:
//
//   SKIP_WITHOUT_VTERM();
//   VtermScreen t(25, 80, true);
//   t.feed(bytes);
//   EXPECT_TRUE(t.cursorVisible());
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

bool vtermAvailable();
#define SKIP_WITHOUT_VTERM() \
  if (!vtermAvailable()) GTEST_SKIP() << "libvterm is missing (Debian libvterm-dev): this test needs it"

// One cell as libvterm shows it. Colours are terminal colour numbers (0-255), -1 the
// terminal's default.
struct VtermCell {
  char32_t glyph = U' ';
  int fg = -1, bg = -1;
  bool bold = false, reverse = false;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int columns, bool utf8);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void feed(std::string_view bytes);
  // From now on the screen goes back to a saved cursor (ESC 8) only the first time after each
  // save (ESC 7) and takes every later restore as doing nothing, as some terminals do.
  void returnOncePerSave();
  int rows() const;
  int columns() const;
  VtermCell cell(int row, int col) const;  // from 0
  int cursorRow() const;
  int cursorColumn() const;
  bool cursorVisible() const;
  bool cursorBlinking() const;
  bool cursorBlock() const;  // the cursor's shape is a block
  // The pen the next character is written with.
  VtermCell pen() const;
  // Whether the next character is taken from the line-drawing set: found by writing a 'q'
  // into the rightmost cell of the top row and putting the cursor back, so that column is
  // best kept out of what a test compares.
  bool lineDrawing();
  // The bytes the terminal sends when ASCII text is pasted into it ("\n" as its Enter key): marked
  // as a paste where the program has asked for that, plain otherwise.
  std::string pasteBytes(std::string_view text);

 private:
  struct Impl;
  std::unique_ptr<Impl> impl;
};

// The glyphs of columns from to to - 1 (from 0) of a row, one byte each, for comparing with
// the ASCII of the screen a test expects.
inline std::string rowText(const VtermScreen& t, int row, int from, int to) {
  std::string text;
  for (int c = from; c < to; ++c) text += static_cast<char>(t.cell(row, c).glyph);
  return text;
}

// The glyph a VT100 shows for a character of its line-drawing set ('q' a horizontal line, ...).
char32_t decLineDrawing(char c);
