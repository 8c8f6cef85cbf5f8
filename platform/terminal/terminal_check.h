#pragma once
// Whether the program can show its screens where it was started: standard input and standard
// output a terminal, and TERM naming a terminal description with cursor addressing. Checked
// before anything else, so a program that cannot run has read and written nothing of the
// package. (The command-line options need no terminal.)
#include <string>

// The exit status of a program that was not started on a terminal it can use.
constexpr int exitNoTerminal = 5;

// Empty when the screens can be shown; else the one line that says why not, for standard error.
std::string terminalRefusal();
