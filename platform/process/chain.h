#pragma once
// Handing control to another program of the package, and starting this one afresh.
#include <source_location>
#include <string>
#include <string_view>

// In a scripted run (tests) chaining does not replace the process: it throws this.
struct ChainedAway {
  std::string program;  // the host path that would have been started
};

// Thrown by restart(); the start-up loop catches it and begins again from its first step.
struct RestartRequested {};

// Thrown to end the program with an exit status (after the terminal is restored).
struct ProgramExit {
  int status;
};

// "A:mainhub" is A/mainhub, a bare "mainhub" is ./mainhub. A missing or non-executable
// program raises 53. Otherwise the terminal is restored and the process replaced; an exec
// that still fails takes the screen back and raises 53.
[[noreturn]] void chain(std::string_view programName,
                        std::source_location w = std::source_location::current());
[[noreturn]] void restart();
// What must end before the process is replaced by another (a helper program kept for the run,
// which would otherwise be left to the next program to reap), or nullptr.
void setBeforeReplaced(void (*end)());
