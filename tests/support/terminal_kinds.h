#pragma once
// The kinds of terminal people run the program in, by the TERM each sets: the tests that go
// through every kind take them from this one table, and name each case by it.
#include <gtest/gtest.h>

#include <string>

inline constexpr const char* terminalKinds[] = {
    "xterm", "xterm-256color", "tmux-256color", "screen", "screen-256color", "linux", "vt220", "rxvt-unicode",
};

// A TERM as a test's name may spell it ("rxvt-unicode" -> "rxvt_unicode").
inline std::string terminalKindName(std::string term) {
  for (char& c : term)
    if (c == '-') c = '_';
  return term;
}

// For INSTANTIATE_TEST_SUITE_P over terminalKinds.
inline std::string terminalKindTestName(const testing::TestParamInfo<const char*>& info) {
  return terminalKindName(info.param);
}
