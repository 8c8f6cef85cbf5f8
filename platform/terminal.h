#pragma once
// The terminal presenter: shows the memory screen through ncurses and decodes the keyboard.
// It is started on first use, so a run that ends before drawing leaves the terminal alone.
#include "platform/console.h"
#include "platform/keys.h"

// Waits up to timeoutMs (-1: without limit) for a key from the terminal. Returns noKey on
// timeout. Redraws on a resize while it waits.
Key terminalReadKey(int timeoutMs);
bool terminalKeyPending();
void terminalPresent();          // send what changed on the memory screen since the last frame
void terminalBeep();
void terminalSleep(double seconds);
void restoreTerminal();          // safe to call twice, and when the terminal was never started
void resumeTerminal();           // take the screen back after restoreTerminal() (a failed exec)
void installSignalHandlers();
