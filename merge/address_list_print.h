#pragma once
// F5 at the list's print question: the highlighted letter printed for every row of an address
// list. Asks for the list's file name (relative to the package directory; Tab completes a
// name), merges and checks every row (merge/merge_batch.h), and shows the refusals, or the
// filled letters one at a time in the editor's window, read-only ("LETTER 3 OF 40" on row 1;
// Left/Right or PgUp/PgDn go from one to the next, Up/Down scroll). Enter prints them all as
// one job; Esc goes back to the list with nothing printed.
#include <string>
#include <string_view>
#include <vector>

// Runs the whole question; the screen is the list's no more when it returns.
void printForAddressList();

// What Tab makes of a typed name: the longest name that every entry of its directory starting
// with it shares ("/" after a directory). `candidates` lists those entries (names only, sorted).
// The name is relative to the working directory.
std::string completedName(std::string_view typed, std::vector<std::string>& candidates);
