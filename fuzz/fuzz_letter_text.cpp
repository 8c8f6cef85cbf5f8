// A text file brought in with --import (or a kept letter's file read by --recover), whatever its
// bytes: it is refused or read into a letter of 150 lines of 73 characters, the letter's text
// form and its kept form read back as the same letter and the same text (the kept form with
// the library and package it names; the text form also as import reads it), and the import into a library leaves the library sound.
//
// Input: the file to import.
#include <cstdio>
#include <string>
#include <vector>

#include "app/program.h"
#include "fuzz/fuzz_support.h"
#include "library/import_export.h"
#include "library/letter_text.h"
#include "library/library_files.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  TextReading reading = readLetterText(text);
  if (reading.letter) {
    const LetterFromText& l = *reading.letter;
    for (const std::string& line : l.letter.lines)
      FUZZ_CHECK(line.size() == static_cast<size_t>(lineLength), "a line of the letter is not 73 characters");
    FUZZ_CHECK(l.lines >= 0 && l.lines <= letterLines, "more lines than a letter holds");
    const std::string form = letterText(textField(l.title, titleLength), l.letter, l.anchorLine);
    if (l.title.size() <= static_cast<size_t>(titleLength)) {
      TextReading again = readLetterText(form);
      FUZZ_CHECK(again.letter.has_value(), "the text form of a letter is refused: " + again.refusal.message);
      FUZZ_CHECK(again.letter->letter.lines == l.letter.lines, "the text form reads back as another letter");
      FUZZ_CHECK(again.letter->anchorLine == l.anchorLine, "the anchor line does not come back");
      FUZZ_CHECK(again.letter->title == l.title, "the title does not come back");
      FUZZ_CHECK(letterText(textField(again.letter->title, titleLength), again.letter->letter,
                            again.letter->anchorLine) == form,
                 "the text form of the letter read back differs");
      // Export then import: the form read as import reads a text gives the same letter.
      TextReadingRules asImported;
      asImported.plainEquivalents = true;
      asImported.plainParagraphs = true;
      TextReading imported = readLetterText(form, asImported);
      FUZZ_CHECK(imported.letter.has_value() && imported.letter->letter.lines == l.letter.lines,
                 "the text form imported reads back as another letter");
      const int kind = l.keptFrom != 0 ? l.keptFrom : 1 + static_cast<int>(size % 2);
      const std::string package = l.keptFrom != 0 ? l.keptFromPackage : "/a package/dir";
      TextReading kept = readLetterText(keptLetterText(textField(l.title, titleLength), l.letter, kind, package));
      FUZZ_CHECK(kept.letter.has_value(), "the kept form of a letter is refused: " + kept.refusal.message);
      FUZZ_CHECK(kept.letter->letter.lines == l.letter.lines, "the kept form reads back as another letter");
      FUZZ_CHECK(kept.letter->keptFrom == kind && kept.letter->keptFromPackage == package,
                 "the kept form does not name its library and package");
    }
  } else {
    FUZZ_CHECK(!reading.refusal.message.empty(), "a refusal without a reason");
  }

  // Read as import reads text from elsewhere: what the form's reading takes is taken too; the
  // paragraph rule only adds paragraph ends to lines without a mark, and plain equivalents
  // only ever make a refused text readable.
  TextReadingRules paragraphsOnly;
  paragraphsOnly.plainParagraphs = true;
  TextReadingRules importRules = paragraphsOnly;
  importRules.plainEquivalents = true;
  TextReading paragraphs = readLetterText(text, paragraphsOnly);
  TextReading imported = readLetterText(text, importRules);
  FUZZ_CHECK(paragraphs.letter.has_value() == reading.letter.has_value(), "the paragraph rule changes what is refused");
  if (reading.letter) {
    FUZZ_CHECK(imported.letter.has_value(), "plain equivalents refuse a text the form takes");
    for (int n = 1; n <= letterLines; ++n) {
      const std::string& literal = reading.letter->letter.line(n);
      const std::string& marked = paragraphs.letter->letter.line(n);
      FUZZ_CHECK(literal.substr(0, textColumns) == marked.substr(0, textColumns), "the paragraph rule changes text");
      FUZZ_CHECK(literal[markColumn - 1] == marked[markColumn - 1] ||
                     (literal[markColumn - 1] == ' ' && marked[markColumn - 1] == paragraphMark),
                 "the paragraph rule changes a mark other than by adding a paragraph end");
    }
  }
  if (imported.letter) {
    for (const std::string& line : imported.letter->letter.lines)
      FUZZ_CHECK(line.size() == static_cast<size_t>(lineLength), "an imported line is not 73 characters");
    FUZZ_CHECK(imported.replaced >= static_cast<int>(imported.firstReplacements.size()) &&
                   imported.firstReplacements.size() <= replacementsKept,
               "the replacements are miscounted");
  } else {
    FUZZ_CHECK(!imported.refusal.message.empty(), "a refusal without a reason");
  }

  freshPackage();
  freshProgram();
  writePackageFile("in.txt", text);
  ImportRequest request;
  request.files = {"in.txt"};
  request.kind = personalLibrary;
  std::FILE* sink = std::fopen("/dev/null", "w");
  int status = importLetters(request, sink, sink);
  std::fclose(sink);
  LibraryContext context = libraryContextFor(personalLibrary, program().config);
  // A printer's control written as its escape (how export keeps a damaged letter) comes back as
  // it was, for the check to name; anything else the check finds is the import's fault.
  std::vector<std::string> problems = checkLibrary(context, CheckDepth::traces);
  std::erase_if(problems, [](const std::string& p) {
    return p.find("is a printer's control") != std::string::npos || p.find("are printer's controls") != std::string::npos;
  });
  FUZZ_CHECK(problems.empty(), "the import left the library unsound");
  FUZZ_CHECK((status == 0) == (libraryLetterCount(context) == 1), "the status does not say what was imported");
  return 0;
}
