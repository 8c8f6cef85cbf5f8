/*
 * Paints blank rows and key caps on the console, each call leaving the highlight pair selected for
 * later printing.
 */
#include "editor/legend_prompt.h"

#include <string>

#include "app/program.h"
#include "platform/terminal/console.h"

namespace {
constexpr int legendColumn = 4;
constexpr int legendWidth = 74;
constexpr int firstLegendRow = 20, lastLegendRow = 23;
}  // namespace

void blankLegendRow(int row) {
  useHighlight();
  printAt(row, legendColumn, std::string(legendWidth, ' '));
}

void blankLegendRows() {
  for (int r = firstLegendRow; r <= lastLegendRow; ++r) blankLegendRow(r);
}

// The sizes count bytes, one per screen cell: a 5-byte cap and a 2-byte meaning at column 4 return
// 11.
int drawKeyCap(int row, int column, std::string_view cap, std::string_view meaning) {
  useReversedHighlight();
  printAt(row, column, cap);
  useHighlight();
  print(meaning);
  return column + static_cast<int>(cap.size() + meaning.size());
}
