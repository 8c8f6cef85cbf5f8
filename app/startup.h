#pragma once
// Start-up: the configuration of init.dat, the state shared with the main program in
// srch.dat, the traps, and the main loop that runs the screens until the program ends.
#include <string_view>

#include "platform/files/record_file.h"

// Exit statuses of the program (the error handler adds its own).
constexpr int exitNormal = 0;          // returnLevel 0 or less at start-up
constexpr int exitNotAPackage = 2;     // no init.dat in the working directory

// Gives the file services' waits (a lock another instance holds, a flush to the disk) the
// program's rule for every wait: the pending frame goes out first. Done at start-up.
void connectFileWaits();

void readConfiguration();
void readSharedState();
void writeSharedState();

// A colour field of init.dat read as a decimal number, less one; -1 when it holds no number.
int colourFieldValue(std::string_view field);

// Closes a record file when the scope ends, also when an operation on it raised a failure, so
// that no file stays open while the error box waits.
struct ClosedAtScopeEnd {
  RecordFile& file;
  ~ClosedAtScopeEnd() { closeRecordFile(file); }
};
