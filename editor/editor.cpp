// Entering the editor and its command loop: bring the window and the status up to date, wait
// for a key, hand it to its handler, and go on at the step the handler names.
#include "editor/editor.h"

#include <optional>
#include <string>

#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/find_commands.h"
#include "editor/layout_commands.h"
#include "editor/print_preview.h"
#include "editor/recovery.h"
#include "editor/row_message.h"
#include "editor/selection.h"
#include "editor/title_prompt.h"
#include "library/library_screens.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"
#include "spell/spell_walk.h"
#include "print/preview.h"

namespace {
Next leavingTo = Next::LetterList;  // the screen after the editor, set by the handler that leaves
// The status was left behind while keys were typed ahead (a paste): it is drawn before the next
// wait, which comes when they are used up or when a command waits on its own (a question, the
// tab ruler, a pause), so no frame shows the line and column of an earlier key.
bool statusBehind = false;

void drawStatusLeftBehind() {
  if (!statusBehind) return;
  statusBehind = false;
  // Where the command left the cursor and its colours stays as it was.
  Console& c = console();
  const int row = c.row, col = c.col, fg = c.fg, bg = c.bg;
  showStatus();
  c.row = row;
  c.col = col;
  c.fg = fg;
  c.bg = bg;
}

// While the editor runs, every wait first draws the status it left behind.
struct StatusBeforeWaits {
  StatusBeforeWaits() {
    statusBehind = false;
    setDrawingLeftBehind(drawStatusLeftBehind);
  }
  ~StatusBeforeWaits() { setDrawingLeftBehind(nullptr); }
  StatusBeforeWaits(const StatusBeforeWaits&) = delete;
  StatusBeforeWaits& operator=(const StatusBeforeWaits&) = delete;
};

// While the editor holds the letter, a hang-up or SIGTERM first writes it to a recovery
// file when it holds changes; once the editor is left (also by a failure on its way to the
// error box) it does not. What the library holds of the letter is remembered on the way in.
struct LetterHeld {
  LetterHeld() {
    Program& p = program();
    p.storedLetter = p.newLetter ? LetterBuffer{} : p.letter;
    beforeSignalExit = recoverLetterBeforeExit;
  }
  ~LetterHeld() { beforeSignalExit = nullptr; }
  LetterHeld(const LetterHeld&) = delete;
  LetterHeld& operator=(const LetterHeld&) = delete;
};
}  // namespace

void drawTitleBar() {
  useHighlight();
  locate(1, 1, 0);
  spaces(screenColumns);
  // The title without its trailing blanks from column 40 - length/2 rounded down (a title of
  // one character at column 39); a blank title shows nothing.
  const std::string& title = program().letterTitle;
  size_t n = title.find_last_not_of(' ');
  if (n == std::string::npos) return;
  int length = static_cast<int>(n) + 1;
  printAt(1, 40 - (length + 1) / 2, std::string_view(title).substr(0, static_cast<size_t>(length)));
}

void drawFrame() {
  setColours(frameColourOnNormal(), program().colours.normalBg);
  const std::string across(74, static_cast<char>(205));
  printAt(2, 4, across);
  printAt(2, 78, "\xBB");
  for (int r = 3; r <= 23; ++r) printAt(r, 78, r == 19 ? "\xB9" : "\xBA");
  printAt(24, 78, "\xBC");
  printAt(19, 4, across);
  printAt(24, 4, across);
  printAt(24, 3, "\xC8");
  for (int r = 23; r >= 3; --r) printAt(r, 3, r == 19 ? "\xCC" : "\xBA");
  printAt(2, 3, "\xC9");
}

namespace {

Step saveAndLeave() {
  std::optional<Next> next = saveAndExit();
  if (!next) return Step::AwaitKey;  // back to the letter, nothing saved
  leavingTo = *next;
  return Step::Leave;
}

Step discard() {
  Step s = confirmDiscard();
  if (s == Step::Leave) leavingTo = Next::LetterList;
  return s;
}

Step dispatch(Key k) {
  noteCommand(k);
  clearRowMessage();
  // Selecting, copying, cutting and pasting, and what a selection does to the other keys.
  if (std::optional<Step> s = selectionKey(k)) return *s;
  switch (k) {
    // Finding, replacing, going to a line, counting.
    case keyCtrlF: return findCommand();
    case keyF9: return findAgain(false);
    case keyShiftF9: return findAgain(true);
    case keyCtrlR: return replaceCommand();
    case keyCtrlHome: return goToFirstLine();
    case keyCtrlEnd: return goToLastLine();
    case keyCtrlG: return goToLineCommand();
    case keyCtrlW: return showCounts();
    default: break;
  }
  switch (k) {
    // The spelling walk.
    case keyCtrlT:
    case keyF12: return spellingWalk();
    case keyPgUp: return pageUp();
    case keyPgDn: return pageDown();
    case keyUp: return moveUp();
    case keyDown: return moveDown();
    case keyLeft: return moveLeft();
    case keyRight: return moveRight();
    case keyIns: return toggleInsertMode();
    case keyDel: return deleteCharacter();
    case keyF8: return saveAndLeave();
    case keyF1: return moveToNextTab();
    case keyF2: return centerCurrentLine();
    case keyF4: return setTabStops();
    case keyF5: return reformatCommand();
    case keyF6: return justifyCommand();
    case keyF3: return toggleTopOfPage();
    case keyF7: return deleteToEndOfLine();
    case keyEnter: return pressEnter();
    case keyEsc: return discard();
    case keyBackspace: return backspace();
    case keyCtrlZ: return undoCommand();
    case keyCtrlY: return redoCommand();
    case keyHome: return moveHome();
    case keyEnd: return moveEnd();
    case keyTab: return moveToNextTab();
    case keyCtrlO: return insertAnotherLetter();
    case keyCtrlS: return saveAsNewLetter();
    case keyCtrlP: return previewCommand();  // the printed pages, and a print of them
    default: break;
  }
  if (isExtended(k)) {
    beep();
    return Step::AwaitKey;
  }
  return typeCharacter(k);
}

}  // namespace

void drawStatusLeftBehindNow() { drawStatusLeftBehind(); }

Step editorStep(Step step) {
  switch (step) {
    case Step::Redraw: redrawWindow(); return Step::SettleCursor;
    case Step::ScrollRedraw: scrollRedraw(); return Step::SettleCursor;
    case Step::SettleCursor: return settleCursor();
    case Step::Status:
      statusBehind = keyReadAhead();
      if (!statusBehind) showStatus();
      return Step::Cursor;
    case Step::Cursor:
      drawSelection();
      placeCursor();
      return Step::AwaitKey;
    case Step::AwaitKey: {
      // The editor's commands take Shift with the moves and the terminal's paste; the
      // questions and rulers of its commands see plain keys.
      Key k = noKey;
      {
        EditingKeysTaken editingKeys;
        k = waitKey();
      }
      return dispatch(k);
    }
    case Step::Leave: break;
  }
  return Step::Leave;
}

Next enterEditor() {
  LetterHeld held;
  StatusBeforeWaits statusBeforeWaits;
  forgetSelection();
  // Inside the editor F4 sets tab stops rather than returning to the main program.
  setTrap(4, TrapState::Off);
  useNormal();
  clear();
  drawTitleBar();
  forgetStatus();
  drawFrame();
  drawEditorLegend();

  EditorState& e = program().editor;
  e.topLine = 1;
  e.insertMode = 0;
  e.cursorColumn = 5;
  e.cursorRow = 3;
  startHistory(program().history, program().letter);
  useNormal();

  leavingTo = Next::LetterList;
  Step step = Step::Redraw;
  while (step != Step::Leave) step = editorStep(step);
  return leavingTo;
}
