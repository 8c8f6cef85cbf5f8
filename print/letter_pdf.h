#pragma once
// letters --pdf: a letter as the PDF a print of it makes, with no printer.
#include <cstdio>
#include <string>
#include <vector>

struct PdfRequest {
  std::vector<int> kinds;  // the libraries to look in
  std::string selector;    // the letter's title or stem
  std::string output;      // a file, or "-" for standard output
};

// Finds the letter as --export does, lays it out as F3 prints it, has the print helper draw it
// in the printer's font (print/print_queue.h) on this machine's paper, and writes the PDF:
// it goes where putPdf puts it. Exit status 0, or 1
// with the reason on `err` and nothing written.
int writeLetterPdf(const PdfRequest& request, std::FILE* out, std::FILE* err);

// Puts a PDF made for -o TARGET where it names: "-" is `out`; a plain file (or a new name) is
// replaced only whole, a FIFO or character device is written into, a socket, block device or
// directory refused. False with the reason said on `err`.
bool putPdf(const std::string& target, const std::string& pdf, std::FILE* out, std::FILE* err);
