#pragma once
// The text of the PDFs the tests read, as pdftotext (poppler-utils) gives it: each line with
// its runs of blanks and tabs as one blank, none at its ends.
#include <sstream>
#include <string>
#include <vector>

#include "support/spooler.h"

inline std::string collapsed(const std::string& line) {
  std::string out;
  for (char c : line) {
    if (c == ' ' || c == '\t') {
      if (!out.empty() && out.back() != ' ') out += ' ';
    } else {
      out += c;
    }
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// The text lines of each page of the PDF at path as pdftotext -layout reads it, collapsed,
// empty lines left out.
inline std::vector<std::vector<std::string>> pdfTextPages(const std::string& path) {
  std::vector<std::vector<std::string>> pages(1);
  std::stringstream text(runTool({"pdftotext", "-layout", path, "-"}).out);
  for (std::string line; std::getline(text, line);) {
    for (size_t ff; (ff = line.find('\f')) != std::string::npos; line.erase(0, ff + 1)) pages.emplace_back();
    if (!collapsed(line).empty()) pages.back().push_back(collapsed(line));
  }
  if (pages.back().empty()) pages.pop_back();
  return pages;
}
