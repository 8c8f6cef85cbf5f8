/*
 * Supplies a runProgram() that does no work and returns 0.
 */
#include "app/flow.h"
int runProgram() { return 0; }
