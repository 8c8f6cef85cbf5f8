/*
 * Satisfies calls to showHelp with a body that does nothing.
 */
#include "help/help.h"
void showHelp() {}
