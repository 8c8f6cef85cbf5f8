/*
 * Works out the print queue and the font from a small settings file, with environment variables
 * laid over it. Both the setting and the check read the file afresh at each call through readConf,
 * which hands the text to parsePrinterConf. A faulty line does not stop the parse: it becomes an
 * entry in problems and the other lines still count. printerSetting passes over those entries in
 * silence, while checkPrinterConf gives back nothing else.
 */
#include "print/print_queue.h"

#include <cstdlib>

#include "platform/files/record_file.h"

namespace {
constexpr long confSizeLimit = 64 * 1024;

// The carriage return is trimmed as well, so a file with CR LF line ends reads the same.
std::string trimmed(std::string_view s) {
  size_t from = s.find_first_not_of(" \t\r");
  if (from == std::string_view::npos) return {};
  size_t to = s.find_last_not_of(" \t\r");
  return std::string(s.substr(from, to - from + 1));
}

// A name the print server or fontconfig can take: printable, no control characters.
bool printable(const std::string& value) {
  // Bytes from 128 up pass, so names in UTF-8 are taken.
  for (char c : value)
    if (static_cast<unsigned char>(c) < 32 || c == 127) return false;
  return !value.empty();
}

std::optional<PrinterConf> readConf() {
  // Anything at the name is read or reported: a directory there is no file of settings.
  if (!nameTaken(std::string(printerConfName))) return std::nullopt;
  std::string text;
  PrinterConf conf;
  if (entryKind(std::string(printerConfName)) == EntryKind::directory) {
    conf.problems.push_back(std::string(printerConfName) +
                            " is a directory, not a file of settings: remove it, or put a file of \"queue = NAME\" "
                            "lines in its place");
    return conf;
  }
  if (!readWholeFile(std::string(printerConfName), text, confSizeLimit)) {
    conf.problems.push_back(std::string(printerConfName) +
                            " cannot be read (not a plain file, or no permission to read it): make it a readable file");
    return conf;
  }
  return parsePrinterConf(text);
}
}  // namespace

PrinterConf parsePrinterConf(std::string_view text) {
  PrinterConf conf;
  int number = 0;
  while (!text.empty()) {
    size_t end = text.find('\n');
    std::string_view raw = text.substr(0, end);
    // A last line without a line feed is taken whole, and the emptied text ends the loop.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++number;
    std::string line = trimmed(raw);
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::string(printerConfName) + " line " + std::to_string(number) + ": ";
    size_t equals = line.find('=');
    // Only the first "=" divides the line: "font = A=B" gives the value "A=B". Without one the
    // whole line becomes the key, for the message to quote.
    std::string key = trimmed(std::string_view(line).substr(0, equals));
    std::string value = equals == std::string::npos ? "" : trimmed(std::string_view(line).substr(equals + 1));
    if (equals == std::string::npos || (key != "queue" && key != "font")) {
      conf.problems.push_back(where + "\"" + key.substr(0, 40) +
                              "\" is no setting: the file takes \"queue = NAME\" and \"font = FAMILY\" lines");
      continue;
    }
    // A value refused here leaves an earlier one for the same key standing; of several good ones
    // the last counts.
    if (!printable(value)) {
      conf.problems.push_back(where + key + " needs a name after \"=\" (printable characters)");
      continue;
    }
    (key == "queue" ? conf.queue : conf.font) = value;
  }
  return conf;
}

PrinterSetting printerSetting() {
  PrinterSetting setting;
  std::optional<PrinterConf> conf = readConf();
  if (conf && conf->queue) setting.queue = *conf->queue;
  if (conf && conf->font) setting.font = *conf->font;
  // A variable that is empty or holds control characters is passed over, so an empty one does not
  // bring back LPT1 when the file names a queue.
  if (const char* q = std::getenv("LETTERS_PRINTER"); q && printable(q)) setting.queue = q;
  if (const char* f = std::getenv("LETTERS_PRINTER_FONT"); f && printable(f)) setting.font = f;
  return setting;
}

std::vector<std::string> checkPrinterConf() {
  std::optional<PrinterConf> conf = readConf();
  return conf ? conf->problems : std::vector<std::string>{};
}
