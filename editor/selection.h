#pragma once
// The editor's selection and clipboard keys: Shift with the moves (or Ctrl+B, then the plain
// moves) selects, Ctrl+C copies, Ctrl+X cuts, Ctrl+V pastes, Del and Backspace delete what is
// selected, and text the terminal pastes goes in as one paste. The text work is in
// editor/clipboard.h; this is the screen side of it.
#include <optional>

#include "editor/editor_screen.h"
#include "platform/terminal/keys.h"

// The key when the selection or the clipboard takes it, and the step the loop goes on at;
// nothing for a key that goes on to its own handler (a plain move first drops a selection
// that Ctrl+B did not start, any other key drops the selection).
std::optional<Step> selectionKey(Key k);
// Before the cursor is placed: the selection drawn reversed over the window, or the window
// put back where a selection was just dropped.
void drawSelection();
// No selection, for a letter the editor opens.
void forgetSelection();
// The place the cursor is put at: the window moved only as far as it takes to show the line.
Step placeEditorAt(int line, int column);
