#pragma once
// The printer, opened for each print job. With a print queue named (print/print_queue.h),
// each job goes through the print helper (print/print_helper.h) to the print server as one
// job of its own, created when the printer is opened and closed when the job ends; a queue
// that is missing, stopped or not accepting jobs, or a server that cannot be reached, is not
// ready. Without one the printer is LPT1 in the package directory, opened for appending: a
// plain file there (never reached through a link), a FIFO read by a print spooler, or a link
// to a character device (a printer port), which is the only thing ever opened through a link;
// anything else is refused as not ready. A printer
// that does not take the output within a few seconds is not ready. Every refusal says why on
// the screen (in the error box) and on standard error when the program ends.
#include <source_location>
#include <string_view>

// Opens the printer for a job named jobTitle (UTF-8; the print server shows it).
void printerOpen(std::string_view jobTitle = "", std::source_location w = std::source_location::current());
void printerLine(std::string_view text, std::source_location w = std::source_location::current());
void printerText(std::string_view text, std::source_location w = std::source_location::current());
// The job is whole (printed to its end, or stopped with F10): it is handed on, and a print
// server that does not take it raises "not ready" with its reason.
void printerFinish(std::source_location w = std::source_location::current());
// Lets go of the printer without finishing: a job of a print queue is cancelled, also one the
// helper is still creating or sending (the helper is stopped).
void printerClose();
// The printer is open and takes output (not while it is being opened).
bool printerTakesOutput();
