// Keys for the one-line questions, with the terminal's paste marks seen and taken out.
#include "editor/prompt_key.h"

#include "platform/terminal/keyboard.h"

namespace {
bool insidePaste = false;  // between the marks of a paste
bool lastPasted = false;

Key plainMove(Key k) {
  switch (k) {
    case keyShiftUp: return keyUp;
    case keyShiftDown: return keyDown;
    case keyShiftLeft: return keyLeft;
    case keyShiftRight: return keyRight;
    case keyShiftHome: return keyHome;
    case keyShiftEnd: return keyEnd;
    case keyShiftPgUp: return keyPgUp;
    case keyShiftPgDn: return keyPgDn;
    default: return k;
  }
}
}  // namespace

Key promptKey(PastedLineEnds lineEnds) {
  EditingKeysTaken marks;  // to see where a paste begins and ends
  for (;;) {
    const Key k = plainMove(waitKey());
    if (k == keyPasteStart || k == keyPasteEnd) {
      insidePaste = k == keyPasteStart;
      continue;
    }
    lastPasted = insidePaste;
    if (!insidePaste) return k;
    if (k == keyEnter || k == '\n' || k == '\t') {
      if (lineEnds == PastedLineEnds::Blanks) return ' ';
      continue;
    }
    if (!isExtended(k) && k >= 32) return k;
    // Any other key inside a paste (Esc, Backspace, a function key's code) was pasted text.
  }
}

bool promptKeyPasted() { return lastPasted; }
