/*
 * Inert editor: entering it yields LetterList at once, drawing calls do nothing, and mode and move
 * steps return SettleCursor.
 */
#include "editor/editor.h"
#include "editor/editor_screen.h"
Next enterEditor() { return Next::LetterList; }
void drawWindowLine(int) {}
void refreshCursorCell() {}
void showStatus() {}
void drawEditorLegend() {}
void writeLineText(int, int) {}
Step insertModeOn() { return Step::SettleCursor; }
Step insertModeOff() { return Step::SettleCursor; }
Step moveRight() { return Step::SettleCursor; }
