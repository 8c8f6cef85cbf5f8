// letters: the forms-and-letters module of the office package. Started by the main program
// in the package directory; hands control back to it by chaining.
//
// Exit statuses: 0 when the shared return level is 0 or less at start-up; 2 without init.dat
// (not a package directory); 3 after the report of an error code the error box does not
// know; 4 when a failure arises while the error box's retry or way out is already running;
// 5 when it was not started on a terminal it can use (nothing of the package is read or
// written then); 128 + the signal after a hang-up (or a lost terminal), SIGTERM or SIGINT.
// Every other way out replaces this process with the main program. The options of
// app/command_line.h need no terminal and have statuses of their own.
#include <cstdio>
#include <string>
#include <vector>

#include "app/command_line.h"
#include "app/flow.h"
#include "platform/process/chain.h"
#include "platform/process/exit_notes.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"
#include "platform/terminal/terminal_check.h"

int main(int argc, char** argv) {
  if (argc > 1) return runCommandLine(std::vector<std::string>(argv + 1, argv + argc), stdout, stderr);
  if (std::string refusal = terminalRefusal(); !refusal.empty()) {
    std::fprintf(stderr, "%s\n", refusal.c_str());
    return exitNoTerminal;
  }
  device().terminal = true;
  installSignalHandlers();
  int status = 0;
  try {
    status = runProgram();
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  restoreTerminal();
  printExitNotes();
  return status;
}
