/*
 * Keeps lines in the order they were first noted, without repeats, until printing writes them to
 * standard error and empties the list for later notes.
 */
#include "platform/process/exit_notes.h"

#include <algorithm>
#include <cstdio>

namespace {
std::vector<std::string> notes;
}

void noteAtExit(const std::string& line) {
  if (std::find(notes.begin(), notes.end(), line) == notes.end()) notes.push_back(line);
}

void printExitNotes() {
  for (const std::string& line : notes) std::fprintf(stderr, "letters: %s\n", line.c_str());
  std::fflush(stderr);
  notes.clear();
}

const std::vector<std::string>& exitNotes() { return notes; }

void forgetExitNotes() { notes.clear(); }
