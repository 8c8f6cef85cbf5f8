#pragma once
// The preview (Ctrl+P in the editor and at the list's print question): the printed sheets of a
// letter as they will come out - the same pages LPT1, a print queue and --pdf make, margins,
// page numbers and forced breaks included - one page at a time at full size, or an overview of
// the pages in miniature. Enter asks for the print; Esc goes back with the screen as it was.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"
#include "print/printed_pages.h"

constexpr unsigned char keyCtrlP = 16;

enum class PreviewEnd { Back, Print };

// Shows the preview of lines 1..lineCount of the letter under its title (bytes as the list shows
// it) until Esc or Enter. The screen it was called from is given back as it was either way.
PreviewEnd showPreview(const LetterBuffer& letter, int lineCount, std::string_view title);

// The sheets the preview shows: those of the letter's output as the print helper draws it.
std::vector<PrintedSheet> previewSheets(const LetterBuffer& letter, int lineCount);

// A sheet in miniature: one cell for every 2 columns by 4 lines of the printed page (37 cells
// by 16 rows). Where the terminal takes UTF-8 each cell is a braille pattern with one dot for
// each printed character; elsewhere a shade block of the PC character set by how many of those
// characters are printed (blank, light, medium, dark, full).
constexpr int miniatureColumns = 37;
constexpr int miniatureRows = 16;
std::vector<std::string> shadeMiniature(const PrintedSheet& sheet);
// The same cells as braille patterns, one dot for each printed character (bit 0 the top left
// dot as Unicode numbers them): what a terminal that takes UTF-8 shows.
std::vector<std::vector<uint8_t>> brailleMiniature(const PrintedSheet& sheet);
