// Keys for the one-line questions, with the terminal's paste marks seen and taken out.
#include "editor/prompt_key.h"

#include "platform/terminal/keyboard.h"

namespace {
bool insidePaste = false;     // between the marks of a paste
bool lastPasted = false;      // the key last handed out came inside a paste
bool pastedText = false;      // this paste has given text already
bool lineEndWaiting = false;  // line ends came after it: a blank, if more text follows
Key heldKey = noKey;          // the pasted key that follows such a blank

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
  if (heldKey != noKey) {
    const Key k = heldKey;
    heldKey = noKey;
    return k;
  }
  EditingKeysTaken marks;  // to see where a paste begins and ends
  for (;;) {
    const Key k = plainMove(waitKey());
    if (k == keyPasteStart || k == keyPasteEnd) {
      insidePaste = k == keyPasteStart;
      pastedText = lineEndWaiting = false;  // line ends before or after the text count for nothing
      continue;
    }
    // Esc is never text: inside a paste it is a person's key, and it also closes a paste whose
    // end mark was lost (keys that come while the terminal is too small are dropped, marks too),
    // so that a question is never left without a way out.
    if (k == keyEsc) insidePaste = false;
    lastPasted = insidePaste;
    if (!insidePaste) return k;
    if (k == keyEnter || k == '\n' || k == '\t') {
      lineEndWaiting = pastedText && lineEnds == PastedLineEnds::Blanks;
      continue;
    }
    // Any other control key inside a paste (Backspace, a function key's code) was text.
    if (isExtended(k) || k < 32) continue;
    pastedText = true;
    if (lineEndWaiting) {
      // The line ends between two pieces of text are one blank, before this key.
      lineEndWaiting = false;
      heldKey = k;
      return ' ';
    }
    return k;
  }
}

bool promptKeyPasted() { return lastPasted; }
