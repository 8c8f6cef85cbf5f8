/*
 * Holds the single Program object and sets the screen colours from it. The pairs are read at each
 * call, so a changed scheme applies from the next call on.
 */
#include "app/program.h"

#include "platform/terminal/console.h"

namespace {
Program theProgram;
}

Program& program() { return theProgram; }
// Assigns into the same object, so references from program() stay valid.
void resetProgram() { theProgram = Program{}; }

void useNormal() { setColours(theProgram.colours.normalFg, theProgram.colours.normalBg); }
void useHighlight() { setColours(theProgram.colours.highlightFg, theProgram.colours.highlightBg); }
void useReversedHighlight() {
  setColours(theProgram.colours.highlightBg, theProgram.colours.highlightFg);
}
void useReversedNormal() { setColours(theProgram.colours.normalBg, theProgram.colours.normalFg); }
int frameColourOnNormal() {
  return theProgram.colours.normalBg == frameColour ? 7 : frameColour;
}
