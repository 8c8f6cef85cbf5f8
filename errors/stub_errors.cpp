/*
 * Throws for every code, so it never returns, as [[noreturn]] demands.
 */
#include "errors/error_handler.h"
#include "platform/chain.h"
void handleError(int, int) { throw ProgramExit{1}; }
