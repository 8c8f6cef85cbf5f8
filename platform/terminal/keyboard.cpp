#include "platform/terminal/keyboard.h"

#include <array>

#include "platform/terminal/terminal.h"

namespace {
Device theDevice;
std::deque<Key> typeAhead;  // keys taken from the terminal but not yet delivered
void (*drawingLeftBehind)() = nullptr;  // see setDrawingLeftBehind()
bool editingKeysTaken = false;          // see setEditingKeys()

// What the keyboard knows of the paste it is handing out (see setPastedLineEnds()).
struct PasteState {
  bool inside = false;          // between the marks of a paste
  bool lastPasted = false;      // the key last handed out came inside a paste
  bool gaveText = false;        // this paste has given text already
  bool lineEndWaiting = false;  // line ends came after its text: a blank, if more text follows
  PastedLineEnds lineEnds = PastedLineEnds::Blanks;
};
PasteState paste;

// One trap: its handler, its state, a press remembered while suspended, and whether its
// handler is running (a press then reaches the handler's own key reading as a plain key).
struct Trap {
  TrapHandler handler;
  TrapState state = TrapState::Off;
  bool pending = false;
  bool running = false;
  Key also = noKey;  // another key that acts as the function key
};
std::array<Trap, 11> traps;

// The trap a key belongs to (1-10), or 0.
int trapOf(Key k) {
  if (int f = functionKeyNumber(k)) return f;
  for (int f = 1; f <= 10; ++f)
    if (k != noKey && traps[static_cast<size_t>(f)].also == k) return f;
  return 0;
}

void runHandler(int f) {
  Trap& t = traps[f];
  t.running = true;
  struct Done {
    Trap& t;
    ~Done() { t.running = false; }
  } done{t};
  TrapHandler h = t.handler;
  h();
}

// Ctrl+L, on every screen: the whole screen drawn afresh, whatever else wrote to the terminal.
constexpr Key keyRepaint = 12;

// A key as it comes from the terminal. Ctrl+L repaints at once; while the terminal is too small
// to show the screen no key may act on it unseen, so each is refused with a beep (Esc too).
void take(Key k) {
  if (k == keyRepaint) {
    terminalRepaint();
    return;
  }
  if (!terminalFits()) {
    beep();
    return;
  }
  typeAhead.push_back(k);
}

// The next key the terminal is known to hold, or noKey; asks it only after a read that filled
// its buffer.
Key knownKey() { return terminalKeyPending() ? terminalReadKey(0) : noKey; }

// Every key the terminal is known to hold (the rest of a paste, read with the key before it).
void takeKnownKeys() {
  for (Key k = knownKey(); k != noKey; k = knownKey()) take(k);
}

// Every key the terminal has, asking it (the step boundaries of long work).
void gather() {
  if (theDevice.terminal) {
    for (Key k = terminalReadKey(0); k != noKey; k = terminalReadKey(0)) take(k);
  } else {
    while (!theDevice.script.empty()) {
      typeAhead.push_back(theDevice.script.front());
      theDevice.script.pop_front();
    }
  }
}

// A trapped key that its trap takes instead of the screen.
bool takenByTrap(Key k, bool& handled) {
  int f = trapOf(k);
  if (f == 0) return false;
  Trap& t = traps[f];
  if (!t.handler || t.running || t.state == TrapState::Off) return false;
  if (t.state == TrapState::Suspended) {
    t.pending = true;
    return true;
  }
  runHandler(f);
  handled = true;
  return true;
}
}  // namespace

Device& device() { return theDevice; }

bool keyWaiting() {
  if (!typeAhead.empty()) return true;
  if (theDevice.terminal) return terminalKeyPending();
  return !theDevice.script.empty();
}

bool keyReadAhead() { return !typeAhead.empty() || (!theDevice.terminal && !theDevice.script.empty()); }

Key readKey() {
  // In a scripted run keys arrive one at a time, as typed; a terminal delivers what it has.
  // Keys already taken are handed out first; once they are used up, all the terminal is known
  // to hold is taken (a paste), without asking it when it holds none: the next wait's poll
  // finds a key typed meanwhile. So neither a paste nor a typed key costs a system call here.
  if (theDevice.terminal) {
    if (typeAhead.empty()) takeKnownKeys();
  } else if (typeAhead.empty() && !theDevice.script.empty()) {
    typeAhead.push_back(theDevice.script.front());
    theDevice.script.pop_front();
  }
  while (!typeAhead.empty()) {
    Key k = typeAhead.front();
    typeAhead.pop_front();
    if (k == keyRepaint) continue;  // scripted: the memory screen is never garbled
    if (k == keyPasteStart || k == keyPasteEnd) {
      paste.inside = k == keyPasteStart;
      paste.gaveText = paste.lineEndWaiting = false;  // line ends before or after the text count for nothing
      if (editingKeysTaken) return k;
      continue;
    }
    if (theDevice.terminal && !terminalFits()) {
      beep();  // the terminal became too small while the key waited
      continue;
    }
    // Esc is never text: inside a paste it is a person's key, and it also closes a paste whose
    // end mark was lost (keys that come while the terminal is too small are dropped, marks too),
    // so that no screen is left waiting for the end of a paste.
    if (k == keyEsc) paste.inside = false;
    paste.lastPasted = paste.inside;
    if (editingKeysTaken) {
      if (paste.inside) return k;  // the editor's paste takes it as text, never as a command
    } else {
      k = plainMove(k);
      if (paste.inside) {
        if (k == keyEnter || k == '\n' || k == '\t') {
          paste.lineEndWaiting = paste.gaveText && paste.lineEnds == PastedLineEnds::Blanks;
          continue;
        }
        // Any other control key inside a paste (Backspace, a function key's code) was text.
        if (isExtended(k) || k < 32) continue;
        paste.gaveText = true;
        if (paste.lineEndWaiting) {
          // The line ends between two pieces of text are one blank, before this key.
          paste.lineEndWaiting = false;
          typeAhead.push_front(k);
          return ' ';
        }
        return k;  // pasted text is never a trap's key
      }
    }
    bool handled = false;
    if (takenByTrap(k, handled)) {
      if (handled) return noKey;  // the screen goes on where it stood
      continue;
    }
    return k;
  }
  return noKey;
}

void setDrawingLeftBehind(void (*draw)()) { drawingLeftBehind = draw; }

void setEditingKeys(bool taken) { editingKeysTaken = taken; }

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

PastedLineEnds setPastedLineEnds(PastedLineEnds lineEnds) {
  const PastedLineEnds before = paste.lineEnds;
  paste.lineEnds = lineEnds;
  return before;
}

bool keyPasted() { return paste.lastPasted; }

void beforeWait(Wait kind) {
  if (drawingLeftBehind && (kind != Wait::Key || typeAhead.empty())) drawingLeftBehind();
  if (theDevice.onWait) theDevice.onWait(kind);
  if (!theDevice.terminal) return;
  // Before a key wait the frame goes out only when no key is waiting (the presenter looks):
  // the program is about to change the screen again.
  if (kind == Wait::Key) {
    terminalPresent();
  } else {
    terminalShowPending();
  }
}

Key waitKey() {
  // A scripted keyboard never blocks, but each key is read at a wait like the user's.
  if (!theDevice.terminal) beforeWait(Wait::Key);
  for (;;) {
    Key k = readKey();
    if (k != noKey) return k;
    if (theDevice.terminal) {
      if (typeAhead.empty()) {
        beforeWait(Wait::Key);
        Key t = terminalReadKey(-1);
        if (t == noKey) continue;
        // The keys read with it wait behind it, so that it is seen to be the first of a paste.
        take(t);
        takeKnownKeys();
      }
    } else if (!keyWaiting()) {
      throw ScriptEnded{};
    }
  }
}

void beep() {
  ++theDevice.beeps;
  if (theDevice.terminal) terminalBeep();
}

void pause(int ticks) {
  if (theDevice.onPause) theDevice.onPause();
  beforeWait(Wait::Pause);
  double seconds = ticks / 18.2;
  if (theDevice.terminal) {
    terminalSleep(seconds);
  } else {
    theDevice.virtualSeconds += seconds;
  }
}

void shortPause() {
  if (theDevice.onPause) theDevice.onPause();
  beforeWait(Wait::Pause);
  if (theDevice.terminal) {
    terminalSleep(1.0);
  } else {
    theDevice.virtualSeconds += 1.0;
  }
}

void checkTraps() {
  if (theDevice.onBoundary) theDevice.onBoundary();
  if (theDevice.terminal) {
    gather();
  } else if (!theDevice.script.empty()) {
    // A scripted key is "typed" at the next boundary.
    typeAhead.push_back(theDevice.script.front());
    theDevice.script.pop_front();
  }
  // A key inside a paste is text, never a trap's key.
  bool inside = paste.inside;
  for (auto it = typeAhead.begin(); it != typeAhead.end(); ++it) {
    if (*it == keyPasteStart || *it == keyPasteEnd) inside = *it == keyPasteStart;
    if (*it == keyEsc) inside = false;
    if (inside) continue;
    int f = trapOf(*it);
    if (f == 0) continue;
    Trap& t = traps[f];
    if (!t.handler || t.running || t.state == TrapState::Off) continue;
    typeAhead.erase(it);
    if (t.state == TrapState::Suspended) {
      t.pending = true;
    } else {
      runHandler(f);
    }
    return;
  }
}

void attachTrap(int functionKey, TrapHandler handler) {
  traps[functionKey].handler = std::move(handler);
  traps[functionKey].also = noKey;
}

void alsoTrapKey(int functionKey, Key key) { traps[functionKey].also = key; }

void setTrap(int functionKey, TrapState state) {
  Trap& t = traps[functionKey];
  t.state = state;
  if (state == TrapState::Off) t.pending = false;
  if (state == TrapState::On && t.pending) {
    t.pending = false;
    if (t.handler && !t.running) runHandler(functionKey);
  }
}

TrapState trapState(int functionKey) { return traps[functionKey].state; }

void resetTraps() {
  for (auto& t : traps) t = Trap{};
  typeAhead.clear();
  paste = PasteState{};
}
