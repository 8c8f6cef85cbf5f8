/*
 * Cuts the printer output into sheets of lines in one pass over its bytes, and turns single lines
 * into UTF-8. withGlyphsKept and printedSheets are two halves of one rule: the first puts
 * glyphEscape before each byte below 32 and the second takes it off, so that such a byte in a
 * letter cannot end a line or a sheet.
 */
#include "print/printed_pages.h"

#include <algorithm>

#include "platform/text/codepage.h"

namespace {
bool blank(const PrintedSheet& sheet) {
  return std::all_of(sheet.lines.begin(), sheet.lines.end(), [](const std::string& line) {
    // The length 2 is needed because the set includes a zero byte, where a plain literal would
    // end.
    return line.find_first_not_of(std::string_view(" \0", 2)) == std::string::npos;
  });
}
}  // namespace

std::string withGlyphsKept(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) {
    // glyphEscape is itself below 32, so a 27 in the text goes out as 27 27 and comes back as one.
    if (static_cast<unsigned char>(c) < 32) out += glyphEscape;
    out += c;
  }
  return out;
}

std::vector<PrintedSheet> printedSheets(std::string_view output) {
  std::vector<PrintedSheet> sheets;
  PrintedSheet sheet;
  std::string line;
  bool lineStarted = false;
  auto endSheet = [&] {
    if (!blank(sheet)) sheets.push_back(sheet);
    sheet = PrintedSheet{};
  };
  auto endLine = [&] {
    if (static_cast<int>(sheet.lines.size()) == sheetLines) endSheet();
    sheet.lines.push_back(line);
    line.clear();
    lineStarted = false;
  };
  bool escaped = false;
  for (char c : output) {
    if (escaped) {
      line += c;
      lineStarted = true;
      escaped = false;
    } else if (c == glyphEscape) {
      escaped = true;
    } else if (c == '\n') {
      endLine();
    } else if (c == '\f') {
      if (lineStarted) endLine();
      endSheet();
    } else if (c == '\r') {
      // the first half of a line end
    } else {
      line += c;
      lineStarted = true;
    }
  }
  if (lineStarted) endLine();
  endSheet();
  return sheets;
}

std::string printedText(std::string_view line) {
  std::string out;
  for (char c : line) {
    auto b = static_cast<unsigned char>(c);
    appendUtf8(out, b == 0 ? U' ' : cp437Unicode[b]);
  }
  return out;
}
