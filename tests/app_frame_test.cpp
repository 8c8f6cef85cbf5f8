/*
 * Draws the screen frame, the key legend and the menu box on the console, then reads the cells
 * back to compare characters and colours. The fixture sets a colour scheme whose normal, highlight
 * and reversed pairs all differ, so a cell painted with the wrong one shows. Legend tests share
 * one check that turns a mask of seven positions into the expected colour of each column in row
 * 23. Some tests also read the colour left selected after drawing, since later printing depends on
 * it.
 */
#include "app/frame.h"

#include "app/program.h"
#include "platform/terminal/console.h"
#include "support/fixture.h"

namespace {
// The demo package's colours: normal 15 on 1, highlight 0 on 3.
class FrameTest : public PackageTest {
 protected:
  // The scheme is set after the base class's set-up, so that nothing done there can replace it.
  void SetUp() override {
    PackageTest::SetUp();
    program().colours = ColorScheme{15, 1, 0, 3};
  }
  uint8_t normal() const { return attr(15, 1); }
  uint8_t highlight() const { return attr(0, 3); }
  // The highlight pair with its two colours swapped.
  uint8_t reversed() const { return attr(3, 0); }

  // The colour every cell of row 23 should have for a mask: label cells of active positions
  // reversed, everything else in the highlight pair.
  void expectLegend(std::string_view mask) {
    // First and last column of each label, counted from 1 and both included. The last two are PgUp
    // and PgDn.
    const int columns[7][2] = {{2, 6}, {16, 19}, {30, 33}, {40, 43}, {51, 54}, {66, 71}, {73, 78}};
    EXPECT_EQ(row(23), legendText);
    for (int c = 1; c <= 80; ++c) {
      uint8_t want = highlight();
      for (int p = 0; p < 7; ++p) {
        // Anything but '0' counts as active here, so callers pass a mask of plain zeros and ones
        // with at least seven characters, even when the one they drew with was odder.
        if (c >= columns[p][0] && c <= columns[p][1] && mask[static_cast<size_t>(p)] != '0') {
          want = reversed();
        }
      }
      EXPECT_EQ(cell(23, c).attr, want) << "mask " << mask << " column " << c;
    }
  }
};

// The count must not be negative, as it would turn into a huge size.
std::string repeat(char ch, int n) { return std::string(static_cast<size_t>(n), ch); }
}  // namespace

// Titles of different lengths must end in the same column: 24 characters from column 55 and 22
// from column 57 both reach 78.
TEST_F(FrameTest, HeadingBarEndsTheLibraryTitleAtColumn78) {
  for (auto [title, startColumn] : {std::pair{std::string("CREATE A NEW FORM/LETTER"), 55},
                                    std::pair{std::string("STANDARD FORMS/LETTERS"), 57}}) {
    drawScreenFrame("MANAGEMENT", title, "0000000");
    std::string want = repeat(' ', 34) + "MANAGEMENT";
    // The first 44 columns are already taken, so a title starting at 55 gets 10 blanks before it,
    // and two more after it complete the 80.
    want += repeat(' ', startColumn - 1 - static_cast<int>(want.size())) + title + "  ";
    EXPECT_EQ(row(1), want);
    for (int c = 1; c <= 80; ++c) EXPECT_EQ(cell(1, c).attr, highlight()) << c;
    // A sample of the rows outside the heading and the legend, which must be blank in the normal
    // colours.
    for (int r : {2, 12, 22, 24, 25}) {
      EXPECT_EQ(row(r), repeat(' ', 80)) << r;
      for (int c = 1; c <= 80; ++c) ASSERT_EQ(cell(r, c).attr, normal()) << r << "," << c;
    }
  }
}

TEST_F(FrameTest, LegendShowsActiveLabelsReversed) {
  for (std::string_view mask : {"0000000", "1111111", "1000100", "1101101"}) {
    drawScreenFrame("MANAGEMENT", "PERSONAL FORMS/LETTERS", mask);
    expectLegend(mask);
  }
  // Callers rely on the reversed pair staying selected.
  EXPECT_EQ(currentAttr(), reversed());
}

TEST_F(FrameTest, LegendTakesTheColoursInEffectAndMarksAnyNonzeroDigit) {
  setColours(0, 3);
  // Filling the row first makes any column that the legend fails to write show up as an x.
  printAt(23, 1, repeat('x', 80));
  drawKeyLegend("x9-0 00");  // only the 9 marks a key
  // The 9 stands second, so only the second label is expected reversed; the letter, the dash and
  // the blank count as off.
  expectLegend("0100000");
}

TEST_F(FrameTest, RefreshPageKeysRedrawsOnlyPgUpAndPgDn) {
  drawScreenFrame("MANAGEMENT", "PERSONAL FORMS/LETTERS", "1101101");
  // The first five zeros have no effect: the result keeps 11011 from the frame and takes only the
  // last two digits, 10, from here.
  refreshPageKeys("0000010");  // PgUp on, PgDn off; the other positions are not redrawn
  expectLegend("1101110");
  // Unlike the whole frame, this leaves the highlight pair selected.
  EXPECT_EQ(currentAttr(), highlight());
  refreshPageKeys("1101100");
  expectLegend("1101100");
}

// Only the boxes, items and hint are drawn by this call. The prompt's row, 12, is still empty
// between its sides.
TEST_F(FrameTest, MenuBoxesCellByCell) {
  drawMenuBox();
  const char h = boxHorizontal;
  std::string top = repeat(' ', 15) + boxTopLeft + repeat(h, 15) + "MANAGEMENT MENU" + repeat(h, 16) +
                    boxTopRight + repeat(' ', 17);
  std::string side = repeat(' ', 15) + boxVertical + repeat(' ', 46) + boxVertical + repeat(' ', 17);
  auto item = [&](std::string_view text) {
    std::string s = side;
    // Index 19 is column 20, after 15 blanks, the frame and 3 more blanks. Replacing as many
    // characters as the text has keeps the row at 80; each frame character is a single byte here.
    s.replace(19, text.size(), text);
    return s;
  };
  std::string bottom = repeat(' ', 15) + boxLine(boxBottomLeft, 46, boxBottomRight) + repeat(' ', 17);
  std::string hintSide = repeat(' ', 10) + boxVertical + repeat(' ', 56) + boxVertical + repeat(' ', 12);
  std::string hint = hintSide;
  // The hint's 31 characters take columns 26 to 56, the same range the colour check below uses.
  hint.replace(25, 31, "F2 : HELP         Esc : Back Up");
  // The empty first entry lets the index be the row number. Entries past 14 are not used, as those
  // rows are compared with blanks.
  const std::string want[26] = {
      "",
      repeat(' ', 80),
      top,
      side,
      item("1. Select Standard Form/Letter"),
      side,
      item("2. Select Personal Form/Letter"),
      side,
      item("3. Create a New Form/Letter"),
      side,
      bottom,
      repeat(' ', 10) + boxLine(boxTopLeft, 56, boxTopRight) + repeat(' ', 12),
      hintSide,
      hint,
      repeat(' ', 10) + boxLine(boxBottomLeft, 56, boxBottomRight) + repeat(' ', 12),
  };
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(row(r), r <= 14 ? want[r] : repeat(' ', 80)) << "row " << r;

  // Everything is on blue: frames black, title and items yellow, the hint grey, blanks yellow.
  for (int r = 1; r <= 25; ++r) {
    for (int c = 1; c <= 80; ++c) {
      uint8_t ch = cell(r, c).ch;
      int fg = attrForeground(cell(r, c).attr);
      ASSERT_EQ(attrBackground(cell(r, c).attr), 1) << r << "," << c;
      // The frame characters lie in the upper half of code page 437, and the menu's text is all
      // below 128.
      if (ch >= 128) {
        EXPECT_EQ(fg, 0) << r << "," << c;
      } else if (r == 13 && c >= 26 && c <= 56) {
        // Blanks between the two parts of the hint are grey as well, as the hint is one piece of
        // text.
        EXPECT_EQ(fg, 7) << r << "," << c;
      } else {
        EXPECT_EQ(fg, 14) << r << "," << c;
      }
    }
  }
}
