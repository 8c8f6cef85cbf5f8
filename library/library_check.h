#pragma once
// `--check`: everything in a package's files that breaks the library's rules, and the traces
// an interrupted save or deletion leaves, said one line each with what a user can do.
#include <string>
#include <vector>

#include "app/program.h"
#include "library/library_records.h"

// What a check looks for: the rules every reader relies on, or also the traces an
// interrupted save or deletion leaves (the program reads past them, but a keeper of the
// letters wants to know of them).
enum class CheckDepth { rules, traces };

// Everything that breaks the library's rules, one line each; empty when the library reads
// soundly. The two states an interrupted save or deletion may leave (counters above the
// index, a letter file no record names) are sound and are listed only with
// CheckDepth::traces, as is a missing index. Reads every file read-only and creates nothing.
std::vector<std::string> checkLibrary(const LibraryContext& context,
                                      CheckDepth depth = CheckDepth::rules);
// The counters file itself: missing, or not whole 5-byte records. Read-only too.
std::vector<std::string> checkCountersFile();
// The drives of the package: a drive directory that is missing, temporaries left on a drive.
std::vector<std::string> checkDrives(const Configuration& config);
