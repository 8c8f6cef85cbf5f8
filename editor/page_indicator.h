#pragma once
// Where printing breaks the pages, shown while the letter is edited: the page the cursor's line
// prints on, on row 1 left of the title ("PAGE 2", columns 2-8), and a mark in the blank column
// left of the text (column 4) beside the last line of each page that printing ends by itself
// (a full page of 57 lines). A forced break shows as its own rule line already.

constexpr int pageIndicatorColumn = 2;
constexpr int pageBreakColumn = 4;
constexpr unsigned char pageBreakGlyph = 0xC4;  // ─, a rule below the page's last line

// Row 1's page and the marks of every window row, brought up to date: only cells that change
// reach the terminal. Leaves the cursor and the colours as they were.
void drawPageIndicator();

// The mark column's cell for letter line n (drawn with its line): the break glyph or a blank.
unsigned char pageBreakCell(int n);

// Row 1 was drawn anew (the title bar): the next indicator draws its page whole.
void forgetPageIndicator();
