// Typing in overwrite and insert mode, the insert indicator, and Enter.
#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/text_ops.h"
#include "platform/text/codepage.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {

constexpr const char* insertIndicator = "I N S E R T   M O D E";
constexpr const char* insertLineFull =
    "U N A B L E   T O   I N S E R T   A   L I N E  --  L E T T E R   F U L L";
constexpr const char* splitLineFull =
    "U N A B L E   T O   S P L I T   T H E   L I N E  --  L E T T E R   F U L L";

EditorState& ed() { return program().editor; }
LetterBuffer& letter() { return program().letter; }

// A line can be opened below the current one only when line 150 is blank and the current
// line is not line 150 itself (there is no line below it to receive anything).
bool noRoomBelow() { return letterFull(letter()) || ed().currentLine() == letterLines; }

// The cursor to text column 1 of the next line, the window following when it passes row 18.
// On line 150 the window cannot follow, and the scroll step brings the cursor back to line 150.
Step toStartOfNextLine() {
  EditorState& e = ed();
  e.cursorColumn = firstColumn;
  if (++e.cursorRow > lastWindowRow) {
    ++e.topLine;
    return Step::ScrollRedraw;
  }
  return Step::SettleCursor;
}

// The cursor one row down after a line was opened under it; the row stays at most 18.
void followOpenedLine() {
  EditorState& e = ed();
  if (++e.cursorRow > lastWindowRow) {
    ++e.topLine;
    e.cursorRow = lastWindowRow;
  }
}

Step overwriteTyping(char ch) {
  EditorState& e = ed();
  LetterBuffer& L = letter();
  const int line = e.currentLine();
  // Only on the letter's last cell can the cursor stand on an anchor mark; the mark stays.
  if (cursorCharacter() == anchorMark) {
    beep();
    return Step::AwaitKey;
  }
  L.at(line, e.textColumn()) = ch;
  refreshCursorCell();
  if (++e.cursorColumn <= lastColumn) return Step::SettleCursor;

  // Past text column 72: a line with text below keeps the word split between the two lines.
  if (line == letterLines || !isBlankLine(L.line(line + 1))) return toStartOfNextLine();

  CarriedWord w = carryLastWord(L, line);
  if (!w.carried) {
    useNormal();
    putCell(e.cursorRow, 77, ' ', currentAttr());  // the line no longer ends a paragraph
    return toStartOfNextLine();
  }
  const int length = static_cast<int>(w.word.size());
  ++e.cursorRow;
  e.cursorColumn = firstColumn + length;
  if (holdsAnchor(w.word)) ++e.anchorLine;
  if (e.cursorRow > lastWindowRow) {
    ++e.topLine;
    return Step::ScrollRedraw;
  }
  // Only the cells the word left and the cells it went to change.
  writeLineSpan(e.cursorRow - 1, line, textColumns - length + 1);
  writeLineSpan(e.cursorRow, line + 1, 1, length);
  return Step::SettleCursor;
}

Step splitAndType(char ch) {
  EditorState& e = ed();
  LetterBuffer& L = letter();
  if (letterFull(L)) {
    useHighlight();
    printAt(messageRow, 3, splitLineFull);
    beep();
    shortPause();
    return insertModeOff();
  }
  const int line = e.currentLine(), c = e.textColumn();
  refreshCursorCell();
  // Everything from the cursor's column on moves to the new line, an anchor mark with it.
  const int anchorAt = firstAnchorColumn(L.line(line));
  if (e.anchorLine > line || (anchorAt != 0 && anchorAt >= c)) ++e.anchorLine;
  splitLineAt(L, line, c);
  L.at(line, c) = ch;
  if (++e.cursorColumn > lastColumn) {
    e.cursorColumn = firstColumn;
    followOpenedLine();
  }
  return Step::Redraw;
}

Step insertTyping(char ch) {
  EditorState& e = ed();
  LetterBuffer& L = letter();
  const int line = e.currentLine(), c = e.textColumn();
  if (L.at(line, textColumns) != ' ') return splitAndType(ch);

  insertCharacter(L.line(line), c, ch);
  writeLineSpan(e.cursorRow, line, c);
  if (c != textColumns) return moveRight();

  // The character went into column 72: the line needs a new line below for its last word.
  if (noRoomBelow()) {
    useNormal();
    printAt(messageRow, 3, insertLineFull);
    beep();
    pause(54);
    pause(1);
    return insertModeOff();
  }
  refreshCursorCell();
  if (e.anchorLine > line) ++e.anchorLine;
  ++e.cursorRow;
  openLineBelow(L, line);
  if (e.cursorRow > lastWindowRow) ++e.topLine;
  CarriedWord w = carryLastWord(L, line);
  e.cursorColumn = firstColumn + static_cast<int>(w.word.size());
  if (holdsAnchor(w.word)) e.anchorLine = static_cast<int16_t>(line + 1);  // it follows its mark
  return e.cursorRow > lastWindowRow ? Step::ScrollRedraw : Step::Redraw;
}

// Overwrite mode's Enter: a line with nothing but blanks from the cursor on ends a paragraph.
Step markParagraphEnd() {
  EditorState& e = ed();
  std::string& l = letter().line(e.currentLine());
  if (blankFrom(l, e.textColumn())) {
    l[markColumn - 1] = paragraphMark;
    useNormal();
    putCell(e.cursorRow, 77, paragraphGlyph, currentAttr());
  }
  return toStartOfNextLine();
}

Step splitAtCursor() {
  EditorState& e = ed();
  LetterBuffer& L = letter();
  if (letterFull(L)) {
    useReversedHighlight();
    printAt(messageRow, 3, splitLineFull);
    beep();
    shortPause();
    return insertModeOff();
  }
  const int line = e.currentLine(), c = e.textColumn();
  if (line == letterLines) return markParagraphEnd();  // no line below to take the rest
  const int anchorAt = firstAnchorColumn(L.line(line));
  if (e.anchorLine > line || (anchorAt != 0 && anchorAt >= c)) ++e.anchorLine;
  // The line's own mark goes down with the text it ends; the first part ends a paragraph.
  splitParagraphAt(L, line, c);
  e.cursorColumn = firstColumn;
  followOpenedLine();
  if (firstAnchorColumn(L.line(line + 1)) != 0) e.anchorLine = static_cast<int16_t>(line + 1);
  return Step::Redraw;
}
}  // namespace

Step insertModeOn() {
  ed().insertMode = 1;
  useReversedHighlight();
  printAt(messageRow, 30, insertIndicator);
  useNormal();
  return Step::SettleCursor;
}

Step insertModeOff() {
  useNormal();
  ed().insertMode = 0;
  printAt(messageRow, 3, std::string(76, ' '));
  return Step::SettleCursor;
}

Step toggleInsertMode() { return ed().insertMode ? insertModeOff() : insertModeOn(); }

Step typeCharacter(Key ch) {
  // Every printable character of the code page is typed, the tilde among them; control
  // characters, 127 and 255 are refused.
  if (isTopOfPage(letter().line(ed().currentLine())) || !cp437Typeable(ch)) {
    beep();
    return Step::AwaitKey;
  }
  char c = static_cast<char>(ch);
  return ed().insertMode ? insertTyping(c) : overwriteTyping(c);
}

Step pressEnter() {
  refreshCursorCell();
  // A top-of-page line keeps its rule and its mark: the cursor only moves on.
  if (isTopOfPage(letter().line(ed().currentLine()))) return toStartOfNextLine();
  return ed().insertMode ? splitAtCursor() : markParagraphEnd();
}
