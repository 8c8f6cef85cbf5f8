#pragma once
// The wait for a key of a one-line question (find, replace, go to, a title, a field's value, a
// word of one's own). The keyboard already reads a paste there as text whose line ends are
// blanks and whose control keys are left out (keyboard.h), so a paste never answers the question;
// this adds the question's own choices.
#include "platform/terminal/keyboard.h"

// Blocks for the next key; a Shift move is its plain move. Pasted line ends are left out too
// where a blank has no place (a file's name).
Key promptKey(PastedLineEnds lineEnds = PastedLineEnds::Blanks);
// The key promptKey() returned last came inside a paste.
bool promptKeyPasted();
