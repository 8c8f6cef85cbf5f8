// letters: the forms-and-letters module of the office package. Started by the main program
// in the package directory; hands control back to it by chaining.
#include "app/flow.h"
#include "platform/chain.h"
#include "platform/keyboard.h"
#include "platform/terminal.h"

int main() {
  device().terminal = true;
  installSignalHandlers();
  int status = 0;
  try {
    status = runProgram();
  } catch (const ProgramExit& e) {
    status = e.status;
  }
  restoreTerminal();
  return status;
}
