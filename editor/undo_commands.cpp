// Ctrl+Z and Ctrl+Y in the editor, and the note the command loop takes of every key before
// its handler runs, so that the history (editor/edit_history.h) can group commands into steps.
#include "app/program.h"
#include "editor/editor_commands.h"
#include "platform/terminal/keyboard.h"

namespace {
EditCursor editCursor() {
  const EditorState& e = program().editor;
  return {static_cast<int16_t>(e.topLine), static_cast<int16_t>(e.cursorRow),
          static_cast<int16_t>(e.cursorColumn), e.anchorLine};
}

void placeEditor(const EditCursor& c) {
  EditorState& e = program().editor;
  e.topLine = c.topLine;
  e.cursorRow = c.cursorRow;
  e.cursorColumn = c.cursorColumn;
  e.anchorLine = c.anchorLine;
}

// Keys whose handlers never change the letter need no look at it afterwards. Every other
// extended key counts as a command (one that changes nothing takes no step), and every other
// character reaches typing.
EditKind kindOfKey(Key k) {
  switch (k) {
    case keyUp: case keyDown: case keyLeft: case keyRight: case keyPgUp: case keyPgDn:
    case keyHome: case keyEnd: case keyIns: case keyF4: case keyEsc:
    case keyCtrlF: case keyF9: case keyShiftF9: case keyCtrlHome: case keyCtrlEnd: case keyCtrlG: case keyCtrlW:
    case keyCtrlB: case keyCtrlC: case keyCtrlS:
      return EditKind::Move;
    case keyCtrlR:
      return EditKind::Command;
    case keyEnter: case keyBackspace: case keyTab: case keyCtrlT: case keyCtrlX: case keyCtrlV: case keyCtrlO:
      return EditKind::Command;
    default:
      return isExtended(k) ? EditKind::Command : EditKind::Typing;
  }
}

// The letter and the cursor as the step left them, drawn anew.
Step afterStep(bool taken, const EditCursor& c) {
  if (!taken) {
    beep();
    return Step::AwaitKey;
  }
  placeEditor(c);
  return Step::Redraw;
}
}  // namespace

void noteCommand(Key k) {
  if (k == keyCtrlZ || k == keyCtrlY) return;  // they close the open command themselves
  EditHistory& h = program().history;
  EditKind kind = kindOfKey(k);
  // Enter among keys that came in together (a paste the terminal does not mark as one) stays
  // in their typing run, so that the whole paste is one step.
  if (k == keyEnter && h.open && h.openKind == EditKind::Typing && h.lastTypedAhead) kind = EditKind::Typing;
  beforeCommand(h, program().letter, editCursor(), kind, static_cast<char>(k), keyReadAhead());
}

Step undoCommand() {
  EditCursor c = editCursor();
  const bool taken = undoStep(program().history, program().letter, c);
  return afterStep(taken, c);
}

Step redoCommand() {
  EditCursor c = editCursor();
  const bool taken = redoStep(program().history, program().letter, c);
  return afterStep(taken, c);
}
