#pragma once
// The editor's commands that reach letters other than the one it holds: the letters of either
// library found by their title (to insert one), and the letter in the editor saved as a new
// letter of the personal library under a title of its own.
#include <string>
#include <vector>

#include "app/program.h"
#include "library/library_records.h"

// A letter found by its title: its library and its index record.
struct FoundLetter {
  int kind = personalLibrary;
  IndexRecord entry;
};

// The letters of both libraries with the title (as stored: capitals, 50 characters), the
// standard library's first.
std::vector<FoundLetter> lettersTitled(const std::string& title);
// A letter's lines as loading reads them (at most 150), without the blank lines at its end.
std::vector<std::string> linesOfLetter(const FoundLetter& letter);

// Whether a letter of the library has the title (as stored).
bool titleInUse(const LibraryContext& context, const std::string& title);

// Saves the letter in the editor, as it stands, as a new letter of the personal library under
// the title (as stored), through the same locked save as F8; the letter it came from is not
// touched. The editor then holds the new letter: F8 saves that one. False, with nothing
// written, when a personal letter already has the title. A failure is raised as F8's is, and
// the letter is first kept in a recovery file when the library does not hold it as it is.
bool saveLetterAs(const std::string& title);
