#pragma once
// Which print queue the printer is: the variable LETTERS_PRINTER for one user, else the
// package's printer.conf for everyone who uses the package; with neither, the printer is LPT1.
//
// printer.conf, in the package directory, holds lines of the form
//     queue = NAME        a queue of the print server, or "default" for its default one
//     font = FAMILY       the monospace font pages are printed in (fontconfig's name)
// with blank lines and lines starting with # between them. LETTERS_PRINTER_FONT names the font
// for one user. The variables win over the file.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view printerConfName = "printer.conf";
constexpr std::string_view defaultPrinterFont = "DejaVu Sans Mono";

struct PrinterSetting {
  std::string queue;  // empty: LPT1
  std::string font = std::string(defaultPrinterFont);
};

// What a printer.conf says, and what is wrong in it, one line each (in --check's words).
struct PrinterConf {
  std::optional<std::string> queue, font;
  std::vector<std::string> problems;
};
PrinterConf parsePrinterConf(std::string_view text);

// The setting now: the variables, then printer.conf of the working directory. A printer.conf
// that cannot be read or holds mistakes counts for what it says soundly.
PrinterSetting printerSetting();

// --check's lines about printer.conf: empty when it is missing or sound.
std::vector<std::string> checkPrinterConf();
