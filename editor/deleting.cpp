// Del, Backspace and F7. None of them joins lines, and none touches a top-of-page line.
#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/text_ops.h"
#include "platform/terminal/console.h"

namespace {
EditorState& ed() { return program().editor; }
std::string& currentLine() { return program().letter.line(ed().currentLine()); }
}  // namespace

Step deleteCharacter() {
  EditorState& e = ed();
  std::string& l = currentLine();
  if (isTopOfPage(l)) return Step::AwaitKey;
  const int c = e.textColumn();
  if (blankFrom(l, c) && l[markColumn - 1] == paragraphMark) {
    // Only blanks follow: Del takes the paragraph end away rather than a blank.
    l[markColumn - 1] = ' ';
    useNormal();
    putCell(e.cursorRow, 77, ' ', currentAttr());
    return Step::SettleCursor;
  }
  // Only on the letter's last cell can the cursor stand on an anchor mark; Del never removes one.
  if (l[static_cast<size_t>(c - 1)] == anchorMark) return Step::AwaitKey;
  deleteCharacterAt(l, c);
  writeLineSpan(e.cursorRow, e.currentLine(), c);
  return Step::SettleCursor;
}

Step backspace() {
  EditorState& e = ed();
  if (isTopOfPage(currentLine())) return Step::AwaitKey;
  refreshCursorCell();
  // Left to the nearest character that is not an anchor mark; at text column 1 it is the Left
  // key's move to the line above, and nothing is deleted.
  do {
    if (e.textColumn() == 1) return moveLeft();
    --e.cursorColumn;
  } while (cursorCharacter() == anchorMark);
  return deleteCharacter();
}

Step deleteToEndOfLine() {
  EditorState& e = ed();
  std::string& l = currentLine();
  if (isTopOfPage(l)) return Step::Status;
  const int line = e.currentLine(), c = e.textColumn();
  if (c > 1) {
    const bool hadAnchor = firstAnchorColumn(l) != 0;
    blankToEnd(l, c);
    if (hadAnchor && firstAnchorColumn(l) == 0 && e.anchorLine == line) e.anchorLine = 0;
    writeLineSpan(e.cursorRow, line, c);
    return Step::SettleCursor;
  }
  refreshCursorCell();
  // The lines below move up one: the recorded anchor line follows them, and names no line
  // once its own line is gone.
  if (e.anchorLine == line) {
    e.anchorLine = 0;
  } else if (e.anchorLine > line) {
    --e.anchorLine;
  }
  deleteLine(program().letter, line);
  return Step::Redraw;
}
