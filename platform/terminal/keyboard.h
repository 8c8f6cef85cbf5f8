#pragma once
// The keyboard, the clock and the bell, and the function-key traps that break into the
// running screen between two of its steps.
#include <deque>
#include <functional>

#include "platform/terminal/keys.h"

// What a wait is for. Every wait of any kind begins with beforeWait().
enum class Wait {
  Key,      // for a key (waitKey)
  Pause,    // a timed pause
  Lock,     // for the library lock another instance may hold
  Sync,     // for a file's contents or a directory to reach the disk
  Printer,  // for the printer to take the output
  Chain,    // the program is about to be replaced by another
  Helper,   // for a helper program's answer (the spelling helper)
};

// Where keys, time and the bell come from: the real terminal, or (in tests) a script of
// keys with a virtual clock.
struct Device {
  bool terminal = false;
  std::deque<Key> script;          // scripted keys not yet read (tests)
  double virtualSeconds = 0;       // the virtual clock (tests)
  int beeps = 0;                   // bells rung so far
  std::function<void()> onPause;   // called at the start of every pause (tests look at the screen)
  std::function<void()> onBoundary;  // called at every step boundary of long work (tests type there)
  std::function<void(Wait)> onWait;  // called at the start of every wait (tests look at the screen)
};

Device& device();

// Thrown by waitKey() in a scripted run when the script is used up: the test has seen all
// it typed.
struct ScriptEnded {};

// The one rule that keeps the terminal up to date: before any wait, the terminal shows what
// the memory screen holds. Every service of the platform that can block calls this first -
// the key wait (when no key is waiting), pauses, the library lock (lockExclusively) and file
// syncs (flushToDisk) through the file wait hook the program sets at start-up, the printer
// (opening it, and every wait for it to take more) and chaining - and restoreTerminal() sends the last frame itself before it gives the terminal
// back (at the end, for a signal, before the exec of a chain). So a screen only draws, and
// whatever it drew is on the terminal for as long as the work that follows lasts; a new
// screen, or a new kind of work that waits through these services, needs nothing more. Except
// before a key wait, the frame goes out even while keys are typed ahead: the wait may be long.
void beforeWait(Wait kind);
// Drawing a screen has left for the last of the keys typed ahead (the editor's status), set by
// that screen while it runs, or nullptr. beforeWait() calls it before the terminal is brought up
// to date - before a key wait once no typed-ahead key is left, before every other wait at once -
// so no wait, not even one of a command's own (a question, a pause), shows that drawing stale.
// It draws on the memory screen only, leaving the cursor and the colours as it found them.
void setDrawingLeftBehind(void (*draw)());

Key readKey();    // never waits; keys of traps that are on run their handlers instead
Key waitKey();    // shows the screen, then blocks (no CPU) until a key that is not trapped arrives
void beep();
void pause(int ticks);   // ticks of 1/18.2 s; keys typed meanwhile are told apart as they
                         // arrive (each with its own time) and stay queued
void shortPause();       // the editor's short message pause, 1 s
void checkTraps();       // a step boundary of long work: trapped keys typed meanwhile act now
bool keyWaiting();       // a key is queued (tests and the presenter)
// Keys already read wait to be handed out behind the one just read (a paste; in a scripted run,
// the keys scripted together): a screen may leave what only the last of them needs to show
// (the editor's status) until they are used up, and the editor's undo takes them as one step.
// Asks the terminal nothing.
bool keyReadAhead();
// The grey keys with Shift (keyShiftUp ...) and the marks around text the terminal pastes
// (keyPasteStart, keyPasteEnd) reach only a wait that takes them, from setEditingKeys(true)
// until setEditingKeys(false) (the editor's own wait for a command, whose paste takes the keys
// between the marks as text; none of them runs a trap). Elsewhere a Shift key is its plain key,
// as on the PC, and the marks are dropped: the text between them reads as typed, but its line
// ends are blanks (a run of them one blank, none before or after the text) and its other control
// keys and function keys are left out, so that no paste answers a question, presses Enter or Esc
// or runs a trap in the person's place. Esc, in every wait, closes a paste whose end mark was
// lost (the editor's paste ends there too).
void setEditingKeys(bool taken);
// A Shift move as its plain move (keyShiftUp as keyUp ...); every other key as it is.
Key plainMove(Key k);
// Pasted line ends as blanks (the default) or left out altogether (where a blank has no place:
// a file's name). Returns the setting it replaces.
enum class PastedLineEnds { Blanks, LeftOut };
PastedLineEnds setPastedLineEnds(PastedLineEnds lineEnds);
// The key last handed out came inside a paste (or is the blank for its line ends).
bool keyPasted();
// Takes them for as long as it lives.
struct EditingKeysTaken {
  EditingKeysTaken() { setEditingKeys(true); }
  ~EditingKeysTaken() { setEditingKeys(false); }
  EditingKeysTaken(const EditingKeysTaken&) = delete;
  EditingKeysTaken& operator=(const EditingKeysTaken&) = delete;
};
// Ctrl+L is never handed to a screen: it draws the whole terminal afresh. While the terminal is
// too small for the screen, every other key is refused with a beep and acts nowhere.

enum class TrapState { Off, On, Suspended };
using TrapHandler = std::function<void()>;

void attachTrap(int functionKey, TrapHandler handler);  // functionKey 1-10
// Another key that acts as the trap's function key while the trap is on (Esc for F10, which
// some terminals keep for themselves); noKey for none. attachTrap clears it.
void alsoTrapKey(int functionKey, Key key);
void setTrap(int functionKey, TrapState state);         // On delivers a press remembered while suspended
TrapState trapState(int functionKey);
void resetTraps();  // every trap off, no handlers, nothing pending
