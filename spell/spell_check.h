#pragma once
// letters --spell: the unknown words of letters, one a line, as a checker prints them.
#include <cstdio>
#include <string>
#include <vector>

// Exit statuses.
constexpr int exitSpellClean = 0;       // no unknown words
constexpr int exitSpellUnknown = 1;     // some: one line each on standard output
constexpr int exitSpellCannot = 3;      // the check could not be made (no dictionary, no helper,
                                        // a letter not found or not read): said on standard error

struct SpellRequest {
  std::vector<int> kinds;
  std::vector<std::string> selectors;  // titles or stems; empty for every letter
  bool suggest = false;
};

// Prints "STEM:LINE:COLUMN: WORD" for each unknown word (UTF-8), with ": " and the suggestions
// the code page can hold, separated by ", ", when `suggest` is set. The letters are read under
// the shared hold of the library lock; the package's word list counts as the dictionary's.
int spellCheckLetters(const SpellRequest& request, std::FILE* out, std::FILE* err);
