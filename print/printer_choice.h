#pragma once
// The printer and the number of copies a print goes to, chosen at the print question: a queue
// of the print server, LPT1, or a PDF file in the package directory. The user's choice is kept
// in the user's state directory, one file for each package directory, and stays until changed;
// without one the printer is the default of print/print_queue.h (LETTERS_PRINTER, else
// printer.conf, else LPT1) and one copy.
#include <string>
#include <vector>

struct PrinterChoice {
  enum class Kind { Lpt1, Queue, PdfFile };
  Kind kind = Kind::Lpt1;
  std::string queue;  // for a queue: its name, or "default" for the server's default
  bool operator==(const PrinterChoice&) const = default;
};

constexpr int maxCopies = 99;

// What the print question shows for a printer ("LPT1", "QUEUE a4", "PDF FILE STND3.pdf");
// pdfName is the file a PDF print writes.
std::string printerLabel(const PrinterChoice& choice, const std::string& pdfName);

// The printer and copies of the next print: the kept choice, else the defaults.
struct PrintTarget {
  PrinterChoice printer;
  int copies = 1;
};
PrintTarget keptPrintTarget();
// Keeps the choice for the next runs in this package directory (a choice of the defaults keeps
// nothing, so that they hold again); false when the state directory cannot take it (the print
// goes on all the same). The print question keeps only what the user changed there.
bool keepPrintTarget(const PrintTarget& target);
// The file that keeps the choice for this package directory (in the state directory).
std::string printTargetFile();

// The printers to choose from: the print server's queues (asked through the print helper, which
// waits for the server's answer a few seconds at most), then LPT1 and a PDF file. The current
// choice is among them even when the server no longer lists it.
std::vector<PrinterChoice> availablePrinters(const PrinterChoice& current);

// The printer the job now being printed goes to, set by the print question for its print and
// cleared after it; with none set, printerOpen() takes the default (print/print_queue.h).
void setJobTarget(const PrintTarget& target, const std::string& pdfPath);
void clearJobTarget();
const PrintTarget* jobTarget();
const std::string& jobPdfPath();
