#pragma once
// The printed page: its measures and the text of its fixed pieces. Pure text, so the page can
// be checked without a printer.
#include <string>
#include <vector>

constexpr int topMarginLines = 3;   // empty printer lines at the top of every page
constexpr int lastLetterLine = 60;  // letter lines take printer lines 4 to 60
constexpr char formFeed = 12;

// Where the printer stands on the page being printed.
struct PagePosition {
  int linesOnPage = topMarginLines;  // printer lines used so far, the top margin included
  int pageNumber = 1;
};

// The empty lines that bring the page from linesOnPage to line 61, so that the page number
// comes out on line 62.
int footPaddingLines(int linesOnPage);

// A number as the program shows it: its sign position (a space, or "-"), the digits, a space.
std::string numberText(int n);

// The page-number line without its line end: 35 spaces, "Page " and the number.
std::string pageNumberText(int pageNumber);

// A letter line as the printer gets it: all 73 characters, a paragraph mark as a blank.
void blankParagraphMark(std::string& line);

// Whether this letter line needs a new page first: a top-of-page line, or a full page.
bool startsNewPage(const std::string& line, const PagePosition& page);

struct LetterBuffer;
// The page each of the letter's lines 1..lineCount prints on, from 1: a top-of-page line counts
// on the page it begins (it is not printed itself). Lines below the letter's last count as the
// blank lines they would print as, so the page of any line 1-150 is known.
std::vector<int> pagesOfLetterLines(const LetterBuffer& letter, int lineCount);
// The page letter line `line` (1-150) prints on; of a letter's last line, how many pages it prints on.
int pageOfLetterLine(const LetterBuffer& letter, int line);
// Whether printing starts a new page by itself after letter line `line`: the page is full and the
// next line is not a top-of-page line (which shows its break already).
bool pageFullAfter(const LetterBuffer& letter, int line);

// Everything the printer gets for a letter of lineCount lines printed to its end, as F3 sends
// it to LPT1; with glyphsKept, as it goes to the print helper (withGlyphsKept): what --pdf draws.
std::string letterPrinterOutput(const LetterBuffer& letter, int lineCount, bool glyphsKept = false);
