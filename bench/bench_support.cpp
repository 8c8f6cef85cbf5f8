/*
 * Builds the benchmarks' input the same way on every run: a letter put together from a fixed word
 * list, and a directory of small files. The letter is made in memory and touches no file. The new
 * directory becomes the process's working directory before the first file is written, because
 * writePackageFile() is given names relative to it. Benchmarks that write files under B/ rely on
 * the same thing, so makePackageDirectory() has to run before them.
 */
#include "bench_support.h"

#include <fstream>
#include <stdexcept>
#include <vector>

#include <stdlib.h>

namespace {
const std::vector<std::string> words = {
    "we",      "thank",  "you",     "for",    "your",    "letter", "of",     "the",
    "tenth",   "and",    "are",     "glad",   "to",      "confirm", "that",  "order",
    "number",  "twelve", "will",    "leave",  "our",     "office",  "within", "three",
    "working", "days.",  "payment", "is",     "due",     "thirty",  "after",  "delivery;",
    "please",  "quote",  "invoice", "reference", "on",   "all",     "remittances.", "yours",
};
}  // namespace

LetterBuffer sampleLetter() {
  LetterBuffer letter;
  // Carries on from line to line, so a word that did not fit opens the next line.
  size_t w = 0;
  for (int n = 1; n <= letterLines; ++n) {
    std::string& line = letter.line(n);
    if (n == 75) {
      line = topOfPageLine();
      continue;
    }
    const bool opensParagraph = n == 1 || (n - 1) % 6 == 0 || n == 76;
    const bool endsParagraph = n % 6 == 0 || n == 74 || n == letterLines;
    // Ragged lines of 50 to 66 columns, as a letter looks after a few edits.
    const size_t width = 50 + static_cast<size_t>((n * 7) % 17);
    std::string text = opensParagraph ? "     " : "";
    while (true) {
      const std::string& word = words[w % words.size()];
      const std::string gap = text.empty() || text.back() == ' ' ? "" : (text.back() == '.' ? "  " : " ");
      if (text.size() + gap.size() + word.size() > width) break;
      text += gap + word;
      ++w;
    }
    if (n == 10) text[20] = anchorMark;
    text.resize(textColumns, ' ');
    line = text + (endsParagraph ? paragraphMark : ' ');
  }
  return letter;
}

std::string lineText(const LetterBuffer& letter, int n) { return letter.line(n).substr(0, textColumns); }

void writePackageFile(const std::string& name, const std::string& bytes) {
  std::ofstream out(name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) throw std::runtime_error("cannot write " + name);
}

std::filesystem::path makePackageDirectory() {
  std::string pattern = (std::filesystem::temp_directory_path() / "letters-bench-XXXXXX").string();
  // mkdtemp() replaces the X's in place, so pattern holds the real name afterwards.
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("cannot make a package directory");
  const std::filesystem::path dir = pattern;
  std::filesystem::create_directories(dir / "A");
  std::filesystem::create_directories(dir / "B");
  std::filesystem::current_path(dir);
  // Program disk fixed, program drive A, data drive B, colours as the demo package has them.
  writePackageFile("init.dat", "YAB 8 2 1 1 1 4 1 1 1         ");
  std::string shared(59, ' ');
  shared += std::string(14, '\0');
  // The length is passed because a char pointer alone would stop at the first zero byte.
  shared += std::string("\x01\x00\x01\x00", 4);  // returnLevel 1, menuChoice 1
  shared += std::string(3, '\0');
  writePackageFile("A/srch.dat", shared);
  writePackageFile("A/diskid", "1");
  for (const char* hub : {"A/mainhub", "mainhub"}) {
    writePackageFile(hub, "#!/bin/sh\nexit 0\n");
    std::filesystem::permissions(hub, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                                          std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                                          std::filesystem::perms::others_exec);
  }
  return dir;
}
