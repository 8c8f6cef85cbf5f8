#pragma once
// The line printer: the file LPT1 in the package directory, opened for appending for each
// print job. It may be a link to a device or a FIFO read by a print spooler; a printer that
// does not take the output within a few seconds is not ready.
#include <source_location>
#include <string_view>

void printerOpen(std::source_location w = std::source_location::current());
void printerLine(std::string_view text, std::source_location w = std::source_location::current());
void printerText(std::string_view text, std::source_location w = std::source_location::current());
void printerClose();
