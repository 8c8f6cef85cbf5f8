#pragma once
// The terminal presenter: shows the memory screen on the terminal (ncurses sets it up and gives
// it back; the screen writer sends the frames) and decodes the keyboard. It is started on first
// use, so a run that ends before drawing leaves the terminal alone.
#include <string_view>

#include "platform/terminal/console.h"
#include "platform/terminal/keys.h"

// Waits up to timeoutMs (-1: without limit) for a key from the terminal. Returns noKey on
// timeout. Redraws on a resize while it waits.
Key terminalReadKey(int timeoutMs);
// A key is known to be waiting: one decoded and not yet taken, or more bytes in the terminal
// after a read that filled its buffer (only then is the terminal asked). Keys typed while the
// program worked are found by the next wait's poll, after the frame.
bool terminalKeyPending();
// The terminal is large enough to show the screen (false while the notice to enlarge it is
// up); true while the terminal is not in use.
bool terminalFits();
// Draws the whole screen afresh (or the notice), whatever the terminal shows now.
void terminalRepaint();
void terminalPresent();          // send what changed on the memory screen since the last frame
// The same even while keys are waiting, before a wait that is not for a key (beforeWait()).
// Does nothing while the terminal is not in use (never started, or given back).
void terminalShowPending();
void terminalBeep();
void terminalSleep(double seconds);
// Gives the terminal back, showing the memory screen's last frame first (a terminal without an
// alternate screen keeps it up while the next program starts). Safe to call twice, and when
// the terminal was never started.
void restoreTerminal();
void resumeTerminal();
// Offers text (UTF-8) to the terminal's own clipboard, where its description says how; where
// it does not, or while the terminal is not in use, nothing is sent. A terminal that ignores
// the offer shows nothing of it.
void terminalOfferClipboard(std::string_view utf8);           // take the screen back after restoreTerminal() (a failed exec)
// SIGWINCH redraws; SIGTERM, SIGHUP and SIGINT end the program through ProgramExit{128 + signal}
// at the next wait; a crash signal gives the terminal back before the program dies.
void installSignalHandlers();

// Called, when set, just before a SIGTERM, SIGHUP or SIGINT (or a lost terminal) ends the
// program, with the terminal still up: the place to keep the user's work first.
extern void (*beforeSignalExit)(int sig);
