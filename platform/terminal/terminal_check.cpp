/*
 * Refuses a start by the first test that fails: both streams are terminals, TERM is set and is not
 * "dumb", its description loads, and that description can address the cursor. Each failure returns
 * its own message, and an empty string means that every test passed.
 */
#include "platform/terminal/terminal_check.h"

#include <curses.h>
#include <term.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

std::string terminalRefusal() {
  const bool input = ::isatty(STDIN_FILENO) == 1;
  const bool output = ::isatty(STDOUT_FILENO) == 1;
  if (!input || !output) {
    std::string which = !input && !output ? "standard input and output are not terminals"
                        : !input          ? "standard input is not a terminal"
                                          : "standard output is not a terminal";
    return "letters: " + which + "; the program shows its screens only on a terminal";
  }
  const char* term = std::getenv("TERM");
  if (term == nullptr || *term == '\0')
    return "letters: TERM is not set; it must name the terminal (for example TERM=xterm-256color)";
  std::string named = std::string("TERM=") + term;
  if (std::strcmp(term, "dumb") == 0)
    return "letters: " + named + " has no cursor addressing; the screens need a terminal that has";
  // The description alone: nothing is sent to the terminal, and it is let go again at once.
  int result = 0;
  // With a place for the result, setupterm returns an error; given a null pointer it would print
  // its own message and exit.
  if (setupterm(term, STDOUT_FILENO, &result) != OK)
    return "letters: " + named + " is not a terminal known here (no terminfo description of it)";
  const char* move = tigetstr("cup");
  // tigetstr gives null for a missing string and -1 for a name that is no string capability.
  const bool addressable = move != nullptr && move != reinterpret_cast<char*>(-1);
  const bool usable = addressable && tigetflag("gn") <= 0 && tigetflag("hc") <= 0;
  // Only after the last lookup, since move belongs to this description.
  del_curterm(cur_term);
  if (!usable) return "letters: " + named + " has no cursor addressing; the screens need a terminal that has";
  return {};
}
