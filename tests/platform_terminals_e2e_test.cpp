// The real program in tmux, told it runs in each kind of terminal people use (TERM), in a
// UTF-8 and a C locale (line drawing through the terminal's line-drawing set), in a terminal of
// the screen's size and in a larger one. tmux itself is the terminal: the cursor is read from
// it (#{cursor_flag}) and the cells from its capture of the pane, or, where colours of
// cleared cells matter, from a client attached to it and read through libvterm.
#include <chrono>
#include <csignal>
#include <string>
#include <thread>
#include <vector>

#include "platform/text/codepage.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/curses_io.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/terminal_kinds.h"
#include "support/vterm_screen.h"

namespace {
struct Setting {
  const char* term;
  bool utf8;
  int columns, rows;
};

void PrintTo(const Setting& s, std::ostream* os) {
  *os << "TERM=" << s.term << (s.utf8 ? " UTF-8 " : " C ") << s.columns << " x " << s.rows;
}

std::string settingName(const testing::TestParamInfo<Setting>& info) {
  return terminalKindName(info.param.term) + (info.param.utf8 ? "_UTF8_" : "_C_") + std::to_string(info.param.columns) + "x" +
         std::to_string(info.param.rows);
}

std::vector<Setting> settings(std::initializer_list<std::pair<int, int>> sizes) {
  std::vector<Setting> all;
  for (const char* term : terminalKinds)
    for (bool utf8 : {true, false})
      for (auto [columns, rows] : sizes) all.push_back({term, utf8, columns, rows});
  return all;
}

// Time for the program to take a resize and draw the screen again.
void settle() { std::this_thread::sleep_for(std::chrono::milliseconds(300)); }

std::string utf8Of(char32_t c) {
  std::string s;
  appendUtf8(s, c);
  return s;
}

// A PC attribute as the pane should show it on a terminal with these codes (PC colours, as
// E2eCell has them).
E2eCell lookOf(const TerminalCodes& codes, uint8_t attr) {
  E2eCell want;
  if (codes.colours < 8) {
    want.reverse = attrBackground(attr) > attrForeground(attr);
    return want;
  }
  TerminalColours t = terminalColours(attr, codes.colours);
  want.fg = terminalColourOf(t.fg);
  want.bg = terminalColourOf(t.bg);
  want.bold = t.bold;
  return want;
}

void expectLook(const E2eCell& is, const E2eCell& want, const std::string& what) {
  EXPECT_EQ(is.fg, want.fg) << what;
  EXPECT_EQ(is.bg, want.bg) << what;
  EXPECT_EQ(is.bold, want.bold) << what;
  EXPECT_EQ(is.reverse, want.reverse) << what;
}

// Where text stands on the screen (row and column from 0), or {-1, -1}.
std::pair<int, int> find(E2eRun& run, const std::string& text) {
  std::vector<std::string> screen = run.screen();
  for (size_t r = 0; r < screen.size(); ++r) {
    size_t at = screen[r].find(text);
    if (at != std::string::npos) return {static_cast<int>(r), static_cast<int>(at)};
  }
  return {-1, -1};
}

// Typed text that the terminal echoes once the program has given it back is in the terminal's
// own colours and its normal character set, and the cursor is shown.
void expectTheTerminalGivenBack(E2eRun& run, const std::string& shownText) {
  EXPECT_TRUE(run.waitForCursor(true)) << "the cursor is hidden after the program";
  ASSERT_TRUE(run.waitForText(shownText)) << run.row(1);
  auto [r, c] = find(run, shownText);
  ASSERT_GE(r, 0);
  std::vector<std::vector<E2eCell>> cells = run.cells();
  for (size_t i = 0; i < shownText.size(); ++i) {
    const E2eCell& cell = cells[static_cast<size_t>(r)][static_cast<size_t>(c) + i];
    std::string what = "'" + shownText + "' character " + std::to_string(i + 1);
    EXPECT_EQ(cell.glyph, std::string(1, shownText[i])) << what << " (the line-drawing set left on?)";
    expectLook(cell, E2eCell{}, what);
  }
}

class TerminalKindsEndToEnd : public LibraryTest, public testing::WithParamInterface<Setting> {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"QUARTERLY REPORT", {textLine("First line of the report")}}});
    const Setting& s = GetParam();
    ASSERT_TRUE(terminalCodesOf(s.term, s.utf8, codes)) << s.term << " is not described here";
  }
  std::vector<std::string> environment() const {
    const Setting& s = GetParam();
    return {std::string("TERM=") + s.term, s.utf8 ? "LC_ALL=C.UTF-8" : "LC_ALL=C"};
  }
  TerminalCodes codes;
};

class TerminalKindsLarger : public TerminalKindsEndToEnd {};
}  // namespace

// The cursor is shown where a screen shows it (a block in the editor) and hidden where it hides
// it, also after a screen that hid it; frames are drawn with the terminal's line drawing and
// colours; a resize draws the screen again; after SIGTERM the terminal has its cursor, colours
// and character set back.
TEST_P(TerminalKindsEndToEnd, TheCursorTheFramesAndTheTerminalGivenBack) {
  SKIP_WITHOUT_E2E();
  const Setting& s = GetParam();
  E2eRun run(dir, environment(), s.columns, s.rows);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  // The menu asks for a choice with the cursor at row 12, column 63.
  EXPECT_TRUE(run.waitForCursor(true, 11, 62)) << run.cursor().visible << " " << run.cursor().row << ","
                                                << run.cursor().col;
  std::vector<std::vector<E2eCell>> cells = run.cells();
  // The menu's double frame: its corner and line, drawn from the line-drawing set without
  // Unicode (which has single lines only).
  EXPECT_EQ(cells[1][15].glyph, utf8Of(s.utf8 ? U'\u2554' : U'\u250C'));
  EXPECT_EQ(cells[1][16].glyph, utf8Of(s.utf8 ? U'\u2550' : U'\u2500'));
  expectLook(cells[1][15], lookOf(codes, makeAttr(0, 1)), "the frame");
  EXPECT_EQ(cells[1][31].glyph, "M");
  expectLook(cells[1][31], lookOf(codes, makeAttr(14, 1)), "the title");

  // The list hides the cursor; back on the menu it is shown again.
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  EXPECT_TRUE(run.waitForCursor(false)) << "the list shows the cursor";
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  EXPECT_TRUE(run.waitForCursor(true, 11, 62)) << "the menu after the list: the cursor is not shown";

  // The title entry and the editor show it where the typing goes.
  run.keys({"3", "Enter"});
  ASSERT_TRUE(run.waitForText("Type the name of your document"));
  EXPECT_TRUE(run.waitForCursor(true, 11)) << "the title entry";
  run.text("KINDS");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText(" L= 1 C= 1"));
  EXPECT_TRUE(run.waitForCursor(true, 2, 4)) << "the editor";
  run.text("hello");
  ASSERT_TRUE(run.waitForText(" C= 6"));
  EXPECT_TRUE(run.waitForCursor(true, 2, 9)) << "the editor after typing";

  // A resize draws everything again, and the cursor comes back where it was.
  tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", "90", "-y", "28"});
  settle();
  tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", std::to_string(s.columns), "-y", std::to_string(s.rows)});
  settle();
  EXPECT_TRUE(run.waitForCursor(true, 2, 9)) << "after a resize";
  EXPECT_NE(run.row(3).find("hello"), std::string::npos) << run.row(3);

  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
  // The pane's terminal echoes what is typed now.
  run.text("after");
  expectTheTerminalGivenBack(run, "after");
}

// Leaving for the main program (Esc on the menu): it starts with the cursor shown, in the
// terminal's own colours and character set.
TEST_P(TerminalKindsEndToEnd, TheMainProgramStartsWithTheTerminalGivenBack) {
  SKIP_WITHOUT_E2E();
  const Setting& s = GetParam();
  writeFile("A/mainhub", "#!/bin/sh\nprintf 'mainhub ready'\nread answer\n");
  E2eRun run(dir, environment(), s.columns, s.rows);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  // Through the list, which hides the cursor, and back.
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  expectTheTerminalGivenBack(run, "mainhub ready");
  run.keys({"Enter"});
  EXPECT_EQ(run.waitForExit(), 0);
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalKindsEndToEnd, testing::ValuesIn(settings({{80, 25}, {100, 30}})),
                         settingName);

// In a terminal larger than the screen, what lies outside the screen keeps the terminal's own
// colours, when the program starts and after each repaint (a resize), whatever colours the
// screen was drawn in. (Read from a client attached to tmux: a capture of the pane gives cleared
// cells at the end of a line without their colour.)
TEST_P(TerminalKindsLarger, OutsideTheScreenStaysInTheTerminalsColours) {
  SKIP_WITHOUT_E2E();
  SKIP_WITHOUT_VTERM();
  const Setting& s = GetParam();
  E2eRun run(dir, environment(), s.columns, s.rows);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  ASSERT_TRUE(run.waitForCursor(true, 11, 62));
  for (int repaint = 0; repaint < 3; ++repaint) {
    SCOPED_TRACE(repaint == 0 ? "at start" : "after a resize");
    if (repaint > 0) {
      // The last frame ended in the menu's colours; the terminal clears in the colours in use.
      tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", "90", "-y", "28"});
      settle();
      tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", std::to_string(s.columns), "-y", std::to_string(s.rows)});
      settle();
      ASSERT_TRUE(run.waitForCursor(true, 11, 62));
    }
    std::vector<std::vector<E2eViewCell>> view = run.attachedView();
    ASSERT_EQ(view.size(), static_cast<size_t>(s.rows));
    // The view is the pane: the menu's frame where it belongs.
    EXPECT_EQ(view[1][15].glyph, s.utf8 ? U'\u2554' : U'\u250C');
    if (codes.colours >= 8) {
      EXPECT_EQ(view[1][15].bg, terminalColourOf(1));
      EXPECT_EQ(view[24][79].bg, terminalColourOf(1));
    }
    int wrong = 0;
    std::string first;
    for (int r = 0; r < s.rows; ++r)
      for (int c = 0; c < s.columns; ++c)
        if ((r >= screenRows || c >= screenColumns) && view[static_cast<size_t>(r)][static_cast<size_t>(c)].bg != -1) {
          if (wrong++ == 0)
            first = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + " background " +
                    std::to_string(view[static_cast<size_t>(r)][static_cast<size_t>(c)].bg);
        }
    EXPECT_EQ(wrong, 0) << "cells outside the screen not in the default colours, first " << first;
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, TerminalKindsLarger, testing::ValuesIn(settings({{100, 30}})), settingName);
