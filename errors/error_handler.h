#pragma once
// The one error handler: the framed message, retry or return to the main program.

// Shows the box for a raised failure and acts on the user's answer: never returns normally.
// Enter throws RestartRequested; Esc continues as the F4 way out (chain); an unlisted code
// writes its report and throws ProgramExit with a nonzero status.
[[noreturn]] void handleError(int code, int place);
