// The question before a save replaces the version another user saved meanwhile.
#include "editor/replace_question.h"

#include <string>

#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/prompt_key.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {
// The text of rows 20 to 23 between the frame sides: columns 4 to 77.
constexpr int legendColumn = 4;
constexpr int width = 74;

std::string padded(std::string text, size_t length) {
  text.resize(length, ' ');
  return text;
}
}  // namespace

bool askToReplaceTheirVersion(std::string_view keptName) {
  // Nothing is being saved while the question waits: the message row goes back to what the
  // insert mode had there before "SAVING AND EXITING" was written over it.
  const bool inserting = program().editor.insertMode != 0;
  insertModeOff();
  if (inserting) insertModeOn();
  useHighlight();
  printAt(20, legendColumn, padded("   Another user has saved this letter since you opened it. To save yours", 73));
  const std::string keep = "  and keep theirs in " + std::string(keptName) + ", press ";
  printAt(21, legendColumn, keep);
  useReversedHighlight();
  const int enterColumn = legendColumn + static_cast<int>(keep.size());
  printAt(21, enterColumn, " Enter ");
  useHighlight();
  printAt(21, enterColumn + 7, padded(".", static_cast<size_t>(legendColumn + width - enterColumn - 7)));
  printAt(22, legendColumn, std::string(width, ' '));
  const std::string back = " To go back to the letter without saving press ";
  const int backColumn = legendColumn + (width - static_cast<int>(back.size()) - 7) / 2;
  printAt(23, backColumn, back);
  useReversedHighlight();
  printAt(23, backColumn + static_cast<int>(back.size()), " Esc ");
  useHighlight();
  printAt(23, backColumn + static_cast<int>(back.size()) + 5, ". ");
  placeCursor();

  for (;;) {
    Key k = promptKey();
    if (promptKeyPasted()) continue;  // pasted text answers no question
    if (k == keyEnter) return true;
    if (k == keyEsc) break;
    beep();
  }
  drawEditorLegend();
  placeCursor();
  return false;
}
