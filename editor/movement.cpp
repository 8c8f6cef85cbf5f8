// Cursor movement: the arrows, the page keys, and stepping off anchor marks, which the cursor
// never rests on.
#include <algorithm>
#include <string>

#include "app/program.h"
#include "editor/editor_commands.h"

namespace {
constexpr int pageStep = 14;

EditorState& ed() { return program().editor; }

bool onLastCell() { return ed().currentLine() == letterLines && ed().cursorColumn == lastColumn; }
}  // namespace

Step settleCursor() {
  // An anchor mark under the cursor sends it right; each Right move advances one cell, and the
  // last cell of the letter, where Right cannot move, lets the cursor rest even on a mark.
  if (cursorCharacter() == anchorMark && !onLastCell()) return moveRight();
  if (ed().cursorRow > lastWindowRow) ed().cursorRow = lastWindowRow;
  return Step::Status;
}

Step pageUp() {
  if (ed().topLine == 1) return Step::SettleCursor;
  ed().topLine -= pageStep;
  return Step::Redraw;
}

Step pageDown() {
  if (ed().topLine == lastTopLine) return Step::Status;
  ed().topLine += pageStep;
  return Step::Redraw;
}

Step moveUp() {
  EditorState& e = ed();
  if (e.currentLine() == 1) return Step::SettleCursor;
  refreshCursorCell();
  if (--e.cursorRow < firstWindowRow) {
    --e.topLine;
    return Step::Redraw;
  }
  return Step::SettleCursor;
}

Step moveDown() {
  EditorState& e = ed();
  if (e.currentLine() == letterLines) return Step::Status;
  refreshCursorCell();
  if (++e.cursorRow > lastWindowRow) {
    ++e.topLine;
    return Step::ScrollRedraw;
  }
  return Step::SettleCursor;
}

Step moveLeft() {
  EditorState& e = ed();
  if (e.currentLine() == 1 && e.cursorColumn == firstColumn) return Step::SettleCursor;
  refreshCursorCell();
  const int startRow = e.cursorRow, startColumn = e.cursorColumn;
  // One cell left, then further left over anchor marks, wrapping to the end of the line above.
  // When no cell before the start is free of a mark (marks from text column 1 of line 1 on),
  // the cursor stays where it was.
  --e.cursorColumn;
  for (;;) {
    if (e.cursorColumn < firstColumn) {
      if (e.currentLine() == 1) {
        e.cursorRow = startRow;
        e.cursorColumn = startColumn;
        return Step::SettleCursor;
      }
      e.cursorColumn = lastColumn;
      --e.cursorRow;
    }
    if (cursorCharacter() != anchorMark) break;  // also above the window: it follows below
    --e.cursorColumn;
  }
  if (e.cursorRow < firstWindowRow) {
    e.topLine += e.cursorRow - firstWindowRow;
    e.cursorRow = firstWindowRow;
    return Step::Redraw;
  }
  return Step::SettleCursor;
}

Step moveHome() {
  refreshCursorCell();
  ed().cursorColumn = firstColumn;
  return Step::SettleCursor;
}

Step moveEnd() {
  refreshCursorCell();
  const std::string& l = program().letter.line(ed().currentLine());
  const size_t last = l.find_last_not_of(' ', textColumns - 1);
  const int column = last == std::string::npos ? 1 : std::min(textColumns, static_cast<int>(last) + 2);
  ed().cursorColumn = column + 4;
  return Step::SettleCursor;
}

Step moveRight() {
  EditorState& e = ed();
  if (onLastCell()) return Step::SettleCursor;
  refreshCursorCell();
  if (++e.cursorColumn > lastColumn) {
    e.cursorColumn = firstColumn;
    ++e.cursorRow;
  }
  if (e.cursorRow > lastWindowRow) {
    ++e.topLine;
    return Step::ScrollRedraw;
  }
  return Step::SettleCursor;
}
