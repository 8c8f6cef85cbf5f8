#pragma once
// The print question: rows 22 and 23 name the printer the print goes to and the number of
// copies, Up/Down offer the other printers, digits type the copies (1-99), Ctrl+P shows the
// preview where one is offered, Enter prints and Esc goes back.
#include <functional>
#include <optional>
#include <string>

#include "print/printer_choice.h"

// The choice made with Enter (kept for the user's next prints), or nothing for Esc. pdfName is
// the file a print to a PDF file writes in the package directory; preview, when given, runs on
// Ctrl+P and gives true when the print is to go ahead from there. With forAddressList given,
// F5 takes the printer shown (one copy) for a print for an address list and sets it true.
std::optional<PrintTarget> askPrintTarget(const std::string& pdfName, const std::function<bool()>& preview,
                                          bool* forAddressList = nullptr);
