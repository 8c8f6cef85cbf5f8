/*
 * Replaces the running process with another program of the package. The path is resolved and
 * checked while the terminal is still held, so a missing program raises its error with the screen
 * in place. Without a terminal, the checked path is thrown instead.
 */
#include "platform/process/chain.h"

#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "platform/files/errors.h"
#include "platform/process/exit_notes.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/record_file.h"
#include "platform/terminal/terminal.h"

namespace {
void (*beforeReplaced)() = nullptr;

// The program file for a package program name: "A:mainhub" is A/mainhub, "mainhub" is
// ./mainhub. Raises 53 when it is missing or cannot be run.
std::string programFile(std::string_view programName, std::source_location w) {
  std::string host;
  try {
    host = hostPathOf(programName, w);
  } catch (const RaisedError&) {
    raiseError(errFileNotFound, w);
  }
  struct stat st{};
  if (::stat(host.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || ::access(host.c_str(), X_OK) != 0)
    raiseError(errFileNotFound, w);
  return host;
}

[[noreturn]] void execProgram(const std::string& path, std::source_location w) {
  // The notes go to standard error, so the terminal must be restored first; both come before
  // execv, after which nothing of this program runs.
  restoreTerminal();
  printExitNotes();
  if (beforeReplaced != nullptr) beforeReplaced();
  char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
  ::execv(path.c_str(), argv);
  // Reached only when execv has failed, since on success it does not return.
  resumeTerminal();
  raiseError(errFileNotFound, w);
}
}  // namespace

void chain(std::string_view programName, std::source_location w) {
  beforeWait(Wait::Chain);
  std::string path = programFile(programName, w);
  if (!device().terminal) throw ChainedAway{path};
  execProgram(path, w);
}

void restart() { throw RestartRequested{}; }

void setBeforeReplaced(void (*end)()) { beforeReplaced = end; }
