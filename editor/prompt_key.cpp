// Keys for the one-line questions: the keyboard's wait with the question's choice for pasted
// line ends.
#include "editor/prompt_key.h"

Key promptKey(PastedLineEnds lineEnds) {
  struct Restore {
    PastedLineEnds before;
    ~Restore() { setPastedLineEnds(before); }
  } restore{setPastedLineEnds(lineEnds)};
  return waitKey();
}

bool promptKeyPasted() { return keyPasted(); }
