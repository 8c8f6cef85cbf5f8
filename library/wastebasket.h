#pragma once
// The package's wastebasket: every deleted letter's text kept in deleted/ of the package
// directory, one file per letter, so that a deletion is never final. `letters --undelete`
// lists it and brings letters back; `--undelete --purge DAYS` empties what is older.
//
// A file is named "YYYYMMDD-HHMMSS-TITLE.txt" (the local time of the deletion, then the title
// with every character but letters and digits as "-"; "-n" before ".txt" when that name is
// taken), so the names sort by time. It holds the letter in its text form with the origin
// field (library/letter_text.h: the title, "kept from the standard library of DIR", the lines),
// which --import and --recover read too.
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <string_view>

#include "app/program.h"
#include "library/library_records.h"

constexpr std::string_view wastebasketFolder = "deleted";

// How many letters the wastebasket holds at most (500; tests lower it). Each deletion, under
// the library lock and after its commit point, removes the oldest files past it.
size_t& wastebasketBound();

// The wastebasket's path: deleted/ in the package directory.
std::string wastebasketDirectory();

// Keeps the text of the letter about to be deleted: index record `entry` of the library, its
// letter file at `letterPath` (nothing is kept when that file is missing or the letter is
// blank: there is no text).
// Written to a temporary in deleted/ (created when missing), flushed and renamed to its name,
// the folder flushed after: once this returns, the text is in the wastebasket whole. Called
// under the lock before the deletion's commit point; a failure raises (61 on a full disk) and
// the deletion does not happen. Returns the file's path, empty when nothing was kept.
std::string keepInWastebasket(const LibraryContext& context, const IndexRecord& entry,
                              const std::string& letterPath, std::time_t when = std::time(nullptr));

// Removes the oldest files past wastebasketBound() and temporaries a killed deletion left.
// Runs under the lock; raises nothing (a file it cannot remove stays).
void trimWastebasket();

// The command that brings the letter of this title back, as a person types it at a shell
// prompt in the package directory: "letters --undelete 'TITLE'" (the program's own path in
// place of "letters" when that name on PATH is another program), the title in the bytes of the
// PC character set that the screen shows.
std::string undeleteCommand(std::string_view storedTitle);

// `letters --undelete`: without a title, lists the wastebasket newest first (when each letter
// was deleted, its library, its title, its lines); with one, brings back the newest letter of
// that title into the library it was deleted from, under its title or a free
// "TITLE (RECOVERED)", through the locked save, and then removes its file. Exit statuses as
// --import's.
int undeleteLetters(const std::optional<std::string>& title, std::FILE* out, std::FILE* err);

// `letters --undelete --purge DAYS`: removes, under the library lock, every file of the
// wastebasket deleted more than DAYS days ago.
int purgeWastebasket(long days, std::FILE* out, std::FILE* err);
