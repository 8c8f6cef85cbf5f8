#pragma once
// The wait for a key of a one-line question (find, replace, go to, a title, a field's value, a
// word of one's own): text the terminal pastes into it reads as typed, but its line ends are
// blanks (a run of them one blank, none before or after the text) and its other control keys
// are left out, so that a paste never answers the question (or any after it) in the person's
// place.
#include "platform/terminal/keys.h"

// Blocks for the next key; a Shift move is its plain move. Pasted line ends are left out too
// where a blank has no place (a file's name).
enum class PastedLineEnds { Blanks, LeftOut };
Key promptKey(PastedLineEnds lineEnds = PastedLineEnds::Blanks);
// The key promptKey() returned last came inside a paste.
bool promptKeyPasted();
