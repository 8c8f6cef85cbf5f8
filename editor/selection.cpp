// The selection on the editor's screen and the keys that copy, cut and paste it. A selection
// runs from where it was begun to the cursor; it is shown reversed and is drawn again before
// every wait for a key, so any command that redraws the window keeps it on the screen.
#include "editor/selection.h"

#include <algorithm>
#include <string>

#include "app/program.h"
#include "editor/clipboard.h"
#include "editor/editor_commands.h"
#include "editor/row_message.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace {
// Text pasted by the terminal beyond this is left out: no letter holds as much.
constexpr size_t pasteLimit = 64 * 1024;

struct Selection {
  bool shown = false;     // a selection stands
  bool growing = false;   // begun by Ctrl+B: the plain moves extend it
  TextPlace begun;        // where it was begun
  bool drawn = false;     // the window shows one (to be put back once it is dropped)
};
Selection selection;

EditorState& ed() { return program().editor; }
LetterBuffer& letter() { return program().letter; }

TextPlace cursorPlace() { return {ed().currentLine(), ed().textColumn()}; }

TextSpan selectedSpan() { return spanBetween(letter(), selection.begun, cursorPlace()); }

void drop() { selection.shown = selection.growing = false; }

uint8_t pairFor(bool reversed) {
  const ColorScheme& c = program().colours;
  return reversed ? makeAttr(c.normalBg, c.normalFg) : makeAttr(c.normalFg, c.normalBg);
}

// The selection given its keys: a Shift move begins one where none stands.
Step extend(Step (*move)()) {
  if (!selection.shown) {
    selection = {true, false, cursorPlace(), selection.drawn};
  }
  return move();
}

Step pageUpMove() { return pageUp(); }
Step pageDownMove() { return pageDown(); }

// The anchor line follows the mark wherever a cut or a paste has moved it.
void followAnchor() {
  const int n = anchorLineOf(letter());
  if (n != 0) ed().anchorLine = static_cast<int16_t>(n);
}

Step copySelection() {
  if (!selection.shown || selectedSpan().empty()) {
    beep();
    return Step::AwaitKey;
  }
  program().clipboard = copySpan(letter(), selectedSpan());
  terminalOfferClipboard(clippedAsUtf8(program().clipboard));
  selection.growing = false;
  return Step::SettleCursor;
}

Step deleteSelection() {
  const TextPlace at = cutSpan(letter(), selectedSpan());
  drop();
  followAnchor();
  return placeEditorAt(at.line, at.column);
}

Step cutSelection() {
  if (!selection.shown || selectedSpan().empty()) {
    beep();
    return Step::AwaitKey;
  }
  copySelection();
  return deleteSelection();
}

// Text put in at the cursor, in place of a selection where one stands; refused whole when it
// does not fit.
Step putIn(const ClippedText& text) {
  LetterBuffer before = letter();
  TextPlace at = cursorPlace();
  if (selection.shown && !selectedSpan().empty()) at = cutSpan(letter(), selectedSpan());
  drop();
  std::optional<TextPlace> end = pasteText(letter(), at, text);
  if (!end) {
    letter() = before;
    refuseLetterFull();
    return Step::SettleCursor;
  }
  followAnchor();
  return placeEditorAt(end->line, end->column);
}

Step pasteClipboard() {
  if (program().clipboard.empty()) {
    beep();
    return Step::AwaitKey;
  }
  return putIn(program().clipboard);
}

// The terminal's paste: everything up to its end mark, however many reads it takes, goes in
// as one paste, in either typing mode. Esc ends it too, taken for nothing else: the end mark
// of a paste that arrived while the terminal was too small is lost, and the person's Esc then
// shows what came.
Step terminalPaste() {
  std::string typed;
  EditingKeysTaken editingKeys;  // to see its end
  for (Key k = waitKey(); k != keyPasteEnd && k != keyEsc; k = waitKey()) {
    if (k == keyPasteStart || isExtended(k) || typed.size() >= pasteLimit) continue;
    typed += static_cast<char>(k);
  }
  ClippedText text = textFromTyped(typed);
  if (text.empty()) return Step::SettleCursor;
  return putIn(text);
}
}  // namespace

Step placeEditorAt(int line, int column) {
  EditorState& e = ed();
  line = std::clamp(line, 1, letterLines);
  if (line < e.topLine) e.topLine = line;
  if (line > e.topLine + windowLines - 1) e.topLine = line - windowLines + 1;
  e.topLine = std::clamp(e.topLine, 1, lastTopLine);
  e.cursorRow = line - e.topLine + firstWindowRow;
  e.cursorColumn = std::clamp(column, 1, textColumns) + 4;
  return Step::Redraw;
}

void forgetSelection() { selection = Selection{}; }

void drawSelection() {
  if (!selection.shown && !selection.drawn) return;
  TextSpan span{};
  if (selection.shown) span = selectedSpan();
  const EditorState& e = ed();
  for (int row = firstWindowRow; row <= lastWindowRow; ++row) {
    const int n = e.topLine + row - firstWindowRow;
    const std::string& l = letter().line(n);
    for (int c = 1; c <= textColumns; ++c) {
      const TextPlace p{n, c};
      putCell(row, c + 4, static_cast<uint8_t>(l[static_cast<size_t>(c - 1)]),
              pairFor(selection.shown && !(p < span.from) && p < span.to));
    }
    // A line whose end is selected shows it with its mark cell.
    const bool endSelected = selection.shown && n >= span.from.line && n < span.to.line;
    putCell(row, markGlyphColumn, l[markColumn - 1] == paragraphMark ? paragraphGlyph : ' ', pairFor(endSelected));
  }
  selection.drawn = selection.shown;
  useNormal();
}

std::optional<Step> selectionKey(Key k) {
  switch (k) {
    case keyShiftUp: return extend(moveUp);
    case keyShiftDown: return extend(moveDown);
    case keyShiftLeft: return extend(moveLeft);
    case keyShiftRight: return extend(moveRight);
    case keyShiftHome: return extend(moveHome);
    case keyShiftEnd: return extend(moveEnd);
    case keyShiftPgUp: return extend(pageUpMove);
    case keyShiftPgDn: return extend(pageDownMove);
    case keyCtrlB:
      if (selection.growing) {
        selection.growing = false;  // it ends here and stays to be copied or cut
      } else {
        selection = {true, true, cursorPlace(), selection.drawn};
      }
      return Step::SettleCursor;
    case keyCtrlC: return copySelection();
    case keyCtrlX: return cutSelection();
    case keyCtrlV: return pasteClipboard();
    case keyPasteStart: return terminalPaste();
    case keyPasteEnd: return Step::AwaitKey;  // an end without a start: nothing was pasted
    default: break;
  }
  if (!selection.shown) return std::nullopt;
  switch (k) {
    case keyUp: case keyDown: case keyLeft: case keyRight: case keyHome: case keyEnd:
    case keyPgUp: case keyPgDn:
      if (!selection.growing) drop();
      return std::nullopt;
    case keyDel: case keyBackspace:
      if (selectedSpan().empty()) break;
      return deleteSelection();
    case keyEsc:
      drop();
      return Step::SettleCursor;
    default: break;
  }
  // The key's command may ask a question: the window shows the selection gone before it does.
  drop();
  drawSelection();
  return std::nullopt;
}
