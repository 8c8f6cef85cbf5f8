#pragma once
// Letters kept aside for a package: the recovery and conflict files of editor/recovery.h in
// the package directory (the working directory), and those in the user's state directory or
// in /tmp (the last resort of a full package directory) that are the user's own and whose
// origin field names this package. The main menu tells of them; `letters --recover`
// brings each back into the library it came from and moves the file to recovered/.
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

// The folder of the package that files brought back move to.
constexpr std::string_view recoveredFolder = "recovered";

// The kept files of the package, as paths, in the order of their names (oldest first).
// Reads only: creates no directory and no file.
std::vector<std::string> keptLetterFiles();

// Brings every kept file of the package back as a new letter: under its own title when the
// library has no letter of that title, otherwise under "TITLE (RECOVERED)" or
// "TITLE (RECOVERED n)", cut to fit 50 characters, the first of them that is free. Each save
// is the locked, crash-safe save of F8; the file moves to recovered/ after it, and a file
// whose letter a killed run already saved is only moved. A file that cannot be read as a
// letter, or whose save fails, stays where it is and is said on `err`; `out` says what came
// back where. Runs one at a time in a package (a lock on recovered/). Exit statuses as
// --import's: exitTransferDone, exitTransferRefused.
int recoverKeptLetters(std::FILE* out, std::FILE* err);

// The bytes of a plain file (never through a link) of at most importSizeLimit bytes; false
// with errno telling why not. Not counted by the fault seam: reading changes nothing.
bool readKeptFile(const std::string& path, std::string& bytes);

struct LetterFromText;
// Why a kept file read as text is no letter to bring back: empty, its title line empty, or a
// title with no text under it. Empty when it is a letter.
std::string keptLetterProblem(const LetterFromText& kept);
// For --check: one line for each kept file of the package that --recover would refuse.
std::vector<std::string> keptFilesThatAreNoLetters();

// Where a kept letter went back to.
struct BroughtBack {
  int kind = 0;
  std::string title;     // as stored
  std::string fileStem;
  bool alreadyBack = false;  // a run killed after its save had brought it back already
  std::string said;      // "brought back into the standard library as STEM "TITLE", N lines"
};
// Brings the kept letter `bytes` (read from `path`) back as a new letter of the library its
// origin field names, as --recover does (its title or the first free "TITLE (RECOVERED n)",
// the locked save). The file itself is left to the caller. False, said on `err`, when it
// cannot be read as a letter or its save fails; then the library is as it was.
bool bringBackKeptText(const std::string& path, const std::string& bytes, BroughtBack& back, std::FILE* err);

// An exclusive hold on a folder of the package (created when missing), so that one run at a
// time takes files out of it; err is EWOULDBLOCK when another run held it past the lock's
// patience, else an errno, 0 once held.
struct FolderHold {
  explicit FolderHold(const std::string& folder);
  ~FolderHold();
  FolderHold(const FolderHold&) = delete;
  FolderHold& operator=(const FolderHold&) = delete;
  int fd = -1;
  int err = 0;
};
