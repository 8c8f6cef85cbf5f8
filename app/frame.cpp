#include "app/frame.h"

#include <array>

#include "app/main_menu.h"
#include "app/program.h"
#include "platform/terminal/console.h"

namespace {
// A label of the key legend: its text is the legend's own text at its column, so drawing a
// label changes only the colours there.
struct LegendLabel {
  std::string_view text;
  int column;
};

constexpr std::array<LegendLabel, 7> legendLabels{{
    {" Esc ", 2},
    {" F1 ", 16},
    {" F2 ", 30},
    {" F3 ", 40},
    {" F4 ", 51},
    {" PgUp ", 66},
    {" PgDn ", 73},
}};

// A mask position is active when its character is a nonzero digit; a missing position is not.
bool labelActive(std::string_view mask, size_t position) {
  return position < mask.size() && mask[position] >= '1' && mask[position] <= '9';
}

void drawLabel(size_t position) {
  printAt(23, legendLabels[position].column, legendLabels[position].text);
}

// The menu box: top row 2, inner width 46, three items.
constexpr int menuTop = 2;
constexpr int menuWidth = 46;
constexpr int menuItems = 3;
constexpr std::string_view menuTitle = "MANAGEMENT MENU";

void drawBox(int top, int left, int inner, int sideRows) {
  printAt(top, left, boxLine(boxTopLeft, inner, boxTopRight));
  for (int r = top + 1; r <= top + sideRows; ++r) {
    printAt(r, left, std::string(1, boxVertical));
    printAt(r, left + inner + 1, std::string(1, boxVertical));
  }
  printAt(top + sideRows + 1, left, boxLine(boxBottomLeft, inner, boxBottomRight));
}
}  // namespace

std::string boxLine(char left, int inner, char right) {
  std::string line(1, left);
  line.append(static_cast<size_t>(inner), boxHorizontal);
  line.push_back(right);
  return line;
}

void drawScreenFrame(std::string_view screenTitle, std::string_view libraryTitle,
                     std::string_view legendMask) {
  useNormal();
  clear();
  useHighlight();
  printAt(1, 1, std::string(80, ' '));
  printAt(1, 40 - static_cast<int>(screenTitle.size()) / 2, screenTitle);
  printAt(1, 79 - static_cast<int>(libraryTitle.size()), libraryTitle);
  locate(2, 1);
  drawKeyLegend(legendMask);
}

void drawKeyLegend(std::string_view legendMask) {
  printAt(23, 1, legendText);
  useReversedHighlight();
  for (size_t position = 0; position < legendLabels.size(); ++position) {
    if (labelActive(legendMask, position)) drawLabel(position);
  }
}

void refreshPageKeys(std::string_view legendMask) {
  for (size_t position : {size_t{5}, size_t{6}}) {
    if (labelActive(legendMask, position)) {
      useReversedHighlight();
    } else {
      useHighlight();
    }
    drawLabel(position);
  }
}

void drawMenuBox() {
  constexpr int left = (78 - menuWidth) / 2;
  setColours(menuTextColour, menuBackground);
  clear();
  setColours(frameColour);
  drawBox(menuTop, left, menuWidth, 2 * menuItems + 1);

  setColours(menuTextColour);
  printAt(menuTop, (80 - static_cast<int>(menuTitle.size())) / 2, menuTitle);
  for (int n = 1; n <= menuItems; ++n) printAt(itemRow(n), menuItemColumn, menuItemText(n));

  // The hint box below, ten columns wider.
  constexpr int hintWidth = menuWidth + 10;
  constexpr int hintTop = menuTop + 2 * menuItems + 3;
  constexpr int hintLeft = (78 - hintWidth) / 2;
  setColours(frameColour);
  drawBox(hintTop, hintLeft, hintWidth, 2);
  setColours(hintColour);
  printAt(hintTop + 2, 26, "F2 : HELP         Esc : Back Up");
}
