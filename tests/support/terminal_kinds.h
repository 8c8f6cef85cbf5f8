#pragma once
// The kinds of terminal people run the program in, by the TERM each sets: the tests that go
// through every kind take them from this one table.
inline constexpr const char* terminalKinds[] = {
    "xterm", "xterm-256color", "tmux-256color", "screen", "screen-256color", "linux", "vt220", "rxvt-unicode",
};
