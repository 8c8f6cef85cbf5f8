#pragma once
// What the editor's questions on the rows of its key legend (20 to 23, inside the frame) are
// drawn with: blank rows in the highlight pair, and key caps with what each key does.
#include <string_view>

// Row `row` blank from column 4 to 77, in the highlight pair.
void blankLegendRow(int row);
// Rows 20 to 23 blank.
void blankLegendRows();
// A key cap in the reversed highlight pair, then what it does in the highlight pair; the
// column after both.
int drawKeyCap(int row, int column, std::string_view cap, std::string_view meaning);
