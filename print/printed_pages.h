#pragma once
// The sheets a printer makes of the program's printer output (code page 437 text, CR LF line
// ends, form feeds): what the print helper draws and --pdf writes. Pure text, so the sheets
// can be checked without a printer.
#include <string>
#include <string_view>
#include <vector>

// The most lines a sheet holds: one program page (the page number stands on line 62).
constexpr int sheetLines = 62;

// One sheet: its lines from the top, each the bytes of one printer line without its end.
struct PrintedSheet {
  std::vector<std::string> lines;
};

// What the program sends the print helper holds each letter line with its bytes below 32 kept
// as text: each such byte follows glyphEscape, and is drawn as the glyph the PC shows for it,
// on its line, never taken as a line end or a form feed. (LPT1 gets the bytes as stored.)
constexpr char glyphEscape = 27;
std::string withGlyphsKept(std::string_view text);

// The sheets of the output, in order. A form feed ends a sheet and a line feed a line (the carriage
// return the program sends before each line feed adds nothing); a sheet that would pass sheetLines goes on on a
// new one. A byte after glyphEscape is a character of the line whatever it is. A sheet holding nothing but blanks is no sheet: the form feed the program sends after
// the last page (meant for continuous paper) and the line end after a stopped page cost none.
std::vector<PrintedSheet> printedSheets(std::string_view output);

// A printer line as text: each byte as the glyph the PC shows for it, byte 0 as a blank, UTF-8.
std::string printedText(std::string_view line);
