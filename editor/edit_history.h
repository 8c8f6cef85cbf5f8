#pragma once
// The undo history of the letter being edited: what each change did, kept as the differences
// it made to the letter's packed text, so that Ctrl+Z takes it back and Ctrl+Y makes it
// again. Pure data and text work: it knows no screen and no key, only the kinds of command
// the editor tells it about. The editor owns the one history and starts it afresh for every
// letter it opens.
#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "editor/letter_buffer.h"

// The bounds: the oldest steps go first when either is passed. historyBytes counts what the
// history holds on the heap (the packed letter it keeps too), so that it stays below 200 KB.
constexpr size_t historyStepLimit = 1000;
constexpr size_t historyByteLimit = 184 * 1024;

// Where the editor stood: the window, the cursor and the recorded anchor line.
struct EditCursor {
  int16_t topLine = 1;
  int16_t cursorRow = 3;
  int16_t cursorColumn = 5;
  int16_t anchorLine = 0;
  friend bool operator==(const EditCursor&, const EditCursor&) = default;
};

// One step: the runs of the packed letter that the change replaced. `runs` holds three numbers
// for each run (the unchanged bytes before it, the bytes it held before the change and after
// it, each in 7-bit groups, the last group of a number below 128); `removed` and `inserted`
// are those bytes, run after run. And the cursor before and after the change.
struct EditStep {
  std::string runs;
  std::string removed;
  std::string inserted;
  EditCursor before, after;
};

// What a command can do to the letter, as the history groups commands into steps.
enum class EditKind {
  Move,     // never changes the letter (cursor keys, Ins, Esc's warning, the tab ruler)
  Typing,   // one typed character: a word of them is one step, and so is a paste
  Command,  // any other command: a step of its own when it changes the letter
};

// The history of one letter. The command being run is open until the next command starts
// (or Ctrl+Z, Ctrl+Y), so that a step is taken only once the command has settled the cursor.
struct EditHistory {
  std::string base;                // the packed letter as the newest step left it
  std::deque<EditStep> undo;       // oldest first
  std::vector<EditStep> redo;      // the next to redo last
  size_t stepBytes = 0;            // what the steps of both lists hold (see stepSize)
  size_t droppedSteps = 0;         // the oldest steps the bounds took away
  // The open command.
  bool open = false;
  EditKind openKind = EditKind::Move;
  EditCursor openBefore;
  bool lastTypedBlank = false;     // the last character of the open typing run was a blank
  bool lastTypedAhead = false;     // a key was already waiting behind it (a paste)
};

// The letter packed for the history: for each line up to the last one that is not blank, its
// mark, its text without trailing blanks, and a line end ('\n'; a '\n' or 0x7F in the text is
// 0x7F and 'n' or 0x7F). Lines below are blank. unpackLetter is its inverse.
std::string packLetter(const LetterBuffer& letter);
void unpackLetter(std::string_view packed, LetterBuffer& letter);

// A fresh history for the letter as it is opened.
void startHistory(EditHistory& h, const LetterBuffer& letter);

// Before each command: closes the open command as a step (when it changed the letter) unless
// this one continues a typing run, then opens this one. `cursor` is where the editor stands
// now; `typed` is the character of a Typing command; `typedAhead` says that another key was
// already read behind this one. A typed character continues the run of typed characters just
// before it, except that a non-blank after a blank starts a new step, unless the two came in
// together (a paste).
void beforeCommand(EditHistory& h, const LetterBuffer& letter, const EditCursor& cursor, EditKind kind,
                   char typed = 0, bool typedAhead = false);

// Closes the open command: a step when the letter differs from the history's base. True
// when a step was taken.
bool closeCommand(EditHistory& h, const LetterBuffer& letter, const EditCursor& cursor);

// Ctrl+Z and Ctrl+Y: close the open command, then take the newest step back (make the next
// undone step again); the letter and the cursor become what they were. False, changing
// nothing, when there is no step to take.
bool undoStep(EditHistory& h, LetterBuffer& letter, EditCursor& cursor);
bool redoStep(EditHistory& h, LetterBuffer& letter, EditCursor& cursor);

// What one step holds in memory, and the whole history (the steps, the packed base and the
// history itself).
size_t stepSize(const EditStep& s);
size_t historyBytes(const EditHistory& h);
