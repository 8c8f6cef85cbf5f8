#pragma once
// The line printer: LPT1 in the package directory, opened for appending for each print job.
// It may be a plain file there (never reached through a link), a FIFO read by a print
// spooler, or a link to a character device (a printer port); anything else is refused as not
// ready, with the reason on standard error when the program ends. A printer that does not
// take the output within a few seconds is not ready.
#include <source_location>
#include <string_view>

void printerOpen(std::source_location w = std::source_location::current());
void printerLine(std::string_view text, std::source_location w = std::source_location::current());
void printerText(std::string_view text, std::source_location w = std::source_location::current());
void printerClose();
