/*
 * Gives printSelectedLetter an empty body, so a call prints nothing.
 */
#include "print/print.h"
void printSelectedLetter() {}
