// A letter whose bytes are the terminal's own control sequences (escape, CSI, OSC title
// changes, bell, 8-bit controls), opened in the editor of the real program: each byte is one
// glyph in one cell, and the terminal's title, bell, colours and the rest of the screen are
// untouched.
#include <gtest/gtest.h>

#include <string>

#include "platform/text/codepage.h"
#include "support/e2e.h"
#include "support/library_builder.h"

namespace {

// The glyph of a letter byte as UTF-8 (byte 0 shows as a blank).
std::string glyph(uint8_t byte) {
  char32_t c = cp437Unicode[byte];
  if (c == 0) c = ' ';
  std::string out;
  appendUtf8(out, c);
  return out;
}

std::string paneFormat(E2eRun& run, const std::string& format) {
  std::string out = tmuxCommand(run.socket, {"display-message", "-p", "-t", "0", format}).value_or("?");
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

class HostileLetterEndToEnd : public LibraryTest {};

TEST_F(HostileLetterEndToEnd, TerminalControlsInALetterShowAsGlyphsAndDriveNothing) {
  SKIP_WITHOUT_E2E();
  const std::string controls =
      "\x1b[2J\x1b[H\x1b[31;1mRED\x1b]0;PWNED\x07\x1b]2;OWNED\x1b\\\x07\x9b"
      "2J\x9d"
      "0;C1\x9c\x1b"
      "c\x1b[?1049l\x1b[5;5H";
  const std::string moreControls = "\x1b(0qqqq\x1b(B\x0e\x0f\r\n\x08\x7f\x1bP1$q\x1b\\\x90\x84\x1b[6n";
  ASSERT_LE(controls.size(), 72u);
  ASSERT_LE(moreControls.size(), 72u);
  writeLibrary({{"CONTROLS", {textLine(controls, 13), textLine(moreControls), textLine("Plain last line")}}});

  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  const std::string titleBefore = paneFormat(run, "#{pane_title}");
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Plain last line"));
  ASSERT_TRUE(run.waitForText("L= 1"));

  const auto cells = run.cells();
  ASSERT_EQ(cells.size(), 25u);
  // Window rows 3 and 4 hold letter lines 1 and 2 from column 5, one glyph a byte.
  const std::string lines[] = {textLine(controls), textLine(moreControls)};
  for (int r = 0; r < 2; ++r)
    for (size_t i = 0; i < 72; ++i)
      EXPECT_EQ(cells[2 + r][4 + i].glyph, glyph(static_cast<uint8_t>(lines[r][i])))
          << "row " << 3 + r << " column " << 5 + i;
  // The escape sequences coloured nothing: every glyph has the colours of plain text.
  const E2eCell plain = cells[4][4];
  EXPECT_EQ(plain.glyph, "P");
  for (size_t i = 0; i < controls.size(); ++i) {
    EXPECT_EQ(cells[2][4 + i].fg, plain.fg) << "column " << 5 + i;
    EXPECT_EQ(cells[2][4 + i].bg, plain.bg) << "column " << 5 + i;
  }
  // The rest of the screen is the editor's: title bar, frame, paragraph glyph, status.
  EXPECT_NE(run.row(1).find("CONTROLS"), std::string::npos) << run.row(1);
  EXPECT_EQ(cells[1][2].glyph, "\u2554");
  EXPECT_EQ(cells[2][76].glyph, glyph(17)) << "the paragraph-end glyph of line 1";
  EXPECT_EQ(cells[5][4].glyph, " ") << "nothing was written below the letter";
  EXPECT_EQ(cells[23][77].glyph, "\u255D");
  // Nor did the terminal act on them.
  EXPECT_EQ(paneFormat(run, "#{pane_title}"), titleBefore);
  EXPECT_EQ(paneFormat(run, "#{window_bell_flag}"), "0");
  EXPECT_EQ(paneFormat(run, "#{alternate_on}"), "1") << "the program's screen was left";
}

}  // namespace
