#pragma once
// letters --merge: one form filled from every row of an address list, from a shell prompt.
//
//   letters --merge [standard|personal] TITLE|STEM --data FILE [--rows A-B]
//           [--delimiter comma|semicolon|tab] [--encoding NAME] [--strict]
//           --check | --pdf -o FILE|- | --pdf-each -o DIR [--name TEMPLATE]
//           | --text -o DIR [--name TEMPLATE] | --print [--jobs each]
//
// Every row is merged and checked first (merge/merge_batch.h); when anything is refused,
// nothing is written or sent. --check writes what it found and letter 1 as text. --pdf writes
// every letter into one PDF, each from a new sheet; --pdf-each and --text one file per row in
// DIR, named by the row number or by TEMPLATE with its fields filled from the row, and never
// over a file that is there; --print sends one job "TITLE (N letters)" to the print queue
// (LETTERS_PRINTER or printer.conf), or with --jobs each one job a letter.
#include <cstdio>
#include <string>
#include <vector>

// Exit statuses.
constexpr int exitMergeDone = 0;     // every letter written or sent (--check: nothing refused)
constexpr int exitMergeRefused = 1;  // something was refused: said on standard error, nothing went out
                                     // (with --jobs each, a job refused by the print server after
                                     // others went: those are named on standard output)
// 2: usage, or not in a package directory, as for the other options.

// `arguments` starts with "--merge". `inPackage` reads the drives of the package in the working
// directory (false, said on `err`, outside one); it is asked once the arguments are sound.
int mergeOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err,
                bool (*inPackage)(std::FILE* err));
