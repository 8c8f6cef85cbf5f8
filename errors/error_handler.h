#pragma once
// The one error handler: the framed message, retry or return to the main program.
#include <string>

// Exit statuses of the ways the handler ends the program itself.
constexpr int exitUnlistedError = 3;   // a code the handler does not know: reported, then ended
constexpr int exitHandlerFailed = 4;   // a failure while the handler was already at work

// Shows the box for a raised failure and acts on the user's answer: never returns normally.
// Enter throws RestartRequested; Esc continues as the F4 way out (chain); an unlisted code
// writes its report and throws ProgramExit with a nonzero status.
[[noreturn]] void handleError(int code, int place);

// 1 printer not ready, 2 disk full, 3 disk unusable, 4 file not found, 0 a code not listed.
int errorKind(int code);

// "Error = 5    Error line = 123 ": the report of an unlisted code.
std::string errorReport(int code, int place);
