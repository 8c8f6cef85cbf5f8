#pragma once
// The editor's own key handlers and window drawing, shared between the files of the command
// loop. Each handler returns the step at which the loop goes on.
#include "editor/editor_screen.h"
#include "editor/letter_buffer.h"
#include "platform/terminal/keys.h"

// One pass of the command loop: runs `step` and gives the step that follows.
Step editorStep(Step step);

// Window and screen.
void drawTitleBar();        // row 1: the letter's title centred, in the highlight pair
void redrawWindow();        // the 16 rows top first, topLine clamped to 1-135, cursorRow at least 3
void scrollRedraw();        // the 16 rows bottom first, cursorRow at most 18, the cursor cell reversed
void placeCursor();         // the visible block cursor at the cursor's cell
void forgetStatus();        // row 1 was rewritten: the next status has no longer one to blank
// Text columns fromColumn to toColumn of line n on window row `row`, in the normal pair.
void writeLineSpan(int row, int n, int fromColumn, int toColumn = textColumns);

// The character under the cursor (current line, text column).
char cursorCharacter();

// Movement.
Step settleCursor();
Step pageUp();
Step pageDown();
Step moveUp();
Step moveDown();
Step moveLeft();
Step moveHome();            // text column 1 of the line
Step moveEnd();             // just past the line's last character, at most column 72

// Typing and line ends.
Step typeCharacter(Key ch);
Step toggleInsertMode();
Step pressEnter();

// Deleting.
Step deleteCharacter();
Step backspace();
Step deleteToEndOfLine();

// Undo and redo (Ctrl+Z, Ctrl+Y), and the note the loop takes of every key before its handler.
void noteCommand(Key k);
Step undoCommand();
Step redoCommand();

// Esc: warn, then leave on a second Esc.
Step confirmDiscard();
