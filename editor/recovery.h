#pragma once
// Recovery files: the letter being edited, written as UTF-8 text to a new file of its own in
// the package directory when the program has to end (a hang-up, a lost terminal, SIGTERM or
// SIGINT) or a save fails while it holds changes the library does not have, so that nothing
// typed is lost. The library's files are never touched; `letters --recover` brings the file in
// (library/kept_letters.h).
#include <ctime>
#include <string>
#include <string_view>

#include "editor/letter_buffer.h"

// The text of a recovery file: the letter's text form (library/letter_text.h) with the origin
// field naming the library of that kind and the package directory (the working directory):
// the title, the field, then the letter's lines up to the last one that is not blank, trailing
// blanks trimmed, a paragraph end as "↵" and a top-of-page line as a rule of 72 box-drawing
// horizontals (U+2500).
std::string recoveryText(std::string_view title, const LetterBuffer& letter, int kind);

// The letter holds something the library does not: it differs from the program's
// storedLetter.
bool letterHasUnsavedChanges(const LetterBuffer& letter);

// "letters-recovered-YYYYMMDD-HHMMSS.txt" for the local time `when`; attempt n > 0 adds "-n"
// before ".txt".
std::string recoveryFileName(std::time_t when, int attempt);
// The same for a conflict file: "letters-conflict-YYYYMMDD-HHMMSS.txt".
std::string conflictFileName(std::time_t when, int attempt);
constexpr std::string_view recoveryFilePrefix = "letters-recovered-";
constexpr std::string_view conflictFilePrefix = "letters-conflict-";

// Writes the recovery file in the working directory (the package directory) under the first
// name of recoveryFileName(when, 0, 1, 2, ...) that does not exist yet, never replacing a
// file, and flushes it to the disk. When the package directory cannot take it (full, read
// only), the file goes to the user's state directory ($XDG_STATE_HOME/letters, else
// ~/.local/state/letters, made private when missing) under the same names, and failing that
// to a private file of /tmp. Returns its absolute path, or an empty string (errno tells why
// the package directory refused it) when no place took it; then no partial file is left.
// Raises nothing, so it is safe on the way out of the program and on the way to the error box.
std::string writeRecoveryFile(std::string_view title, const LetterBuffer& letter, int kind,
                              std::time_t when = std::time(nullptr));

// The same for a version of a letter that another instance saved while this one edited it:
// "letters-conflict-YYYYMMDD-HHMMSS.txt", in the same places.
std::string writeConflictFile(std::string_view title, const LetterBuffer& letter, int kind,
                              std::time_t when = std::time(nullptr));

// The user's state directory for the program ($XDG_STATE_HOME/letters, else
// ~/.local/state/letters), whether it exists or not; empty when neither variable gives one.
std::string keptStateDirectory();

// The package directory as an absolute path (the working directory).
std::string packageDirectory();

// The command that brings every kept letter of the package back: "letters --recover", with
// the program's own path in place of "letters" when that name on PATH is not this program.
std::string recoverCommand();

// The hook the editor sets while it holds a letter (see beforeSignalExit): when the letter
// has unsaved changes, writes it to a recovery file, gives the terminal back and says on
// standard error where the letter is and how to bring it back.
void recoverLetterBeforeExit(int sig);
