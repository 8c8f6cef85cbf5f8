#pragma once
// An index left as FI2.LET. The package's other programs delete a letter by writing the new
// index as FI2.LET, deleting the index and then giving FI2.LET the index's name; one stopped
// between the last two steps leaves FI2.LET as the library's only list. This file finds that
// state and takes the step that was not taken, so the titles are neither hidden nor removed
// as a leftover temporary.
#include <string>

#include "app/program.h"

// The path of the FI2.LET that is the library's index: the index is missing, the counters
// count letters, and FI2.LET on the library's drive is a plain file of whole index records.
// When both libraries share the drive and both are in that state, FI2.LET is the index of the
// one whose count is its number of records, and of neither when that does not decide. Empty
// when the library is in no such state. Reads only.
std::string strandedIndexPath(const LibraryContext& context);

// Gives each library's stranded FI2.LET the index's name. Only under the library lock.
void placeStrandedIndexes();

// For a screen about to read the library: when its index is stranded in FI2.LET, takes the
// lock and puts it in place (before anything opens, and so creates, an empty index).
void placeStrandedIndex(const LibraryContext& context);
