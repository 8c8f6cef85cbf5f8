#pragma once
// The program's printed sheets as a PDF: each sheet on one page of the paper size, in a
// monospace font found through fontconfig, with a text layer that gives the lines back.
#include <string>
#include <vector>

#include "print/printed_pages.h"

// A paper size in points (1/72 inch).
struct PaperSize {
  double width = 595.28;   // A4
  double height = 841.89;
};

// What a PDF is drawn with.
struct PdfSettings {
  PaperSize paper;
  std::string font = "DejaVu Sans Mono";  // a fontconfig family name
  std::string title;                      // the document's title (UTF-8)
};

// The PDF, or empty with `why` set when the font cannot be found or cairo fails.
std::string pdfOfSheets(const std::vector<PrintedSheet>& sheets, const PdfSettings& settings, std::string& why);

// The paper of this machine when no print queue says otherwise: PAPERSIZE, then
// /etc/papersize (libpaper's), then the locale's LC_PAPER, then A4.
PaperSize defaultPaper();

// A paper named "a4", "letter" or "legal" (any case), or given as the sizes the print server
// reports (hundredths of millimetres).
bool paperNamed(const std::string& name, PaperSize& paper);
PaperSize paperOfHundredthsMm(int width, int length);

// Gives back what cairo and fontconfig keep for the whole process (font caches), so that the
// helper ends with nothing of theirs held: called once, after the last PDF.
void releaseFontCaches();
