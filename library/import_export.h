#pragma once
// Letters in and out of the libraries from a shell prompt: listing them, writing them as text
// (library/letter_text.h) and bringing text files or stray letter files in as new letters.
// The drives come from program().config, which the caller has read from init.dat.
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "editor/letter_buffer.h"

// Exit statuses of the three modes.
constexpr int exitTransferDone = 0;     // everything asked for was done
constexpr int exitTransferRefused = 1;  // something was refused: one line each on standard error
constexpr int exitLibraryUnreadable = 3;  // a library could not be read (--list, --export): said
                                          // on standard error, naming what stands in the way

// Prints each letter of the libraries `kinds`, one a line: library, stem, title, lines,
// separated by tabs. Reads only.
int listLetters(const std::vector<int>& kinds, std::FILE* out, std::FILE* err);

// Which letters to export and where to.
struct ExportRequest {
  std::vector<int> kinds;              // the libraries to look in
  std::vector<std::string> selectors;  // titles or stems; empty for every letter
  std::string directory;               // "-" or empty: standard output
};
// Writes each chosen letter in its text form: to DIR/<stem>.txt (each file replaced whole,
// the directory created when missing), or one after another on standard output with an
// empty line between two letters. Reads the libraries only.
int exportLetters(const ExportRequest& request, std::FILE* out, std::FILE* err);

// The files to import and where to.
struct ImportRequest {
  std::vector<std::string> files;
  int kind = 0;
  std::optional<std::string> title;  // UTF-8 as typed; only with a single file
  bool strict = false;  // refuse every character the PC character set lacks, as the form does,
                        // instead of taking it as its plain equivalent
};
// Brings each file in as a new letter of the library, through the same locked, crash-safe save
// as F8. A file is a letter's text form, or a letter file (a name like PERS7.LET) whose records
// go in as they are, under --title. A text is read with the rules of a text written elsewhere
// (TextReadingRules): plain equivalents unless `strict`, and paragraph ends for a text that
// marks none. A refused file changes nothing. Says on `out` where each letter went, on `err`
// why a file was refused and how many characters were taken as plain ones.
int importLetters(const ImportRequest& request, std::FILE* out, std::FILE* err);

// What a raised code means to someone at a shell prompt.
std::string codeMeaning(int code);

// A file of more bytes than this is no letter (150 lines of 72 characters, each of up to
// 3 bytes of UTF-8, take a few tens of kilobytes).
constexpr long importSizeLimit = 1024 * 1024;

// The one letter a title or stem names among the libraries `kinds`, read as --export reads it
// (under a shared hold on the library lock, changing nothing). exitTransferDone, or
// exitTransferRefused with the reason said on `err` (no such letter, one in each library, its
// file missing, the lock held too long).
struct NamedLetter {
  int kind = 0;
  std::string title;  // as stored, in the PC character set
  LetterBuffer letter;
  int lines = 0;
};
int readNamedLetter(const std::vector<int>& kinds, const std::string& selector, NamedLetter& found, std::FILE* err);

// The letters of `kinds` that the selectors (titles or stems; none for every letter) name, read
// as --export reads them, under a shared hold on the library lock. exitTransferDone;
// exitTransferRefused when a selector names no letter or a letter file is missing (said on
// `err`, the others read); exitLibraryUnreadable, or the lock held too long, reading none.
struct ChosenLetter {
  int kind = 0;
  std::string stem;   // printable
  std::string title;  // as stored, in the PC character set
  LetterBuffer letter;
  int lines = 0;
};
int readChosenLetters(const std::vector<int>& kinds, const std::vector<std::string>& selectors,
                      std::vector<ChosenLetter>& found, std::FILE* err);

// Runs `read` under the shared hold on the library lock that --list and --export take, with
// every name looked up as the drives hold it now (drive_listing.h), so that what it reads is
// never a client cache's memory of a file another machine replaced. False, and `read` not
// run, when another instance held the lock past the patience.
bool readUnderSharedHold(const std::function<void()>& read);

// Writes `bytes` to `path` whole: a new temporary beside it, flushed, renamed over the name.
// False with the reason.
bool replaceFileWhole(const std::string& path, const std::string& bytes, std::string& why);
