// Esc: a warning over the legend names both ways out; a second Esc leaves without saving,
// any other key goes back to the letter as it was.
#include "app/program.h"
#include "editor/editor_commands.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

Step confirmDiscard() {
  useHighlight();
  printAt(20, 4, "     Any changes that have been made will not be saved! To save these    ");
  printAt(21, 4, "   changes press any key to return to the letter and use ");
  useReversedHighlight();
  printAt(21, 61, " F8 ");
  useHighlight();
  printAt(21, 65, " to exit.    ");
  locate(22, 4);
  spaces(74);
  printAt(23, 18, " To cancel all changes and exit press ");
  useReversedHighlight();
  printAt(23, 56, " Esc ");
  useHighlight();
  printAt(23, 61, ". ");
  placeCursor();

  if (waitKey() == keyEsc) return Step::Leave;  // the letter and its files stay as they were
  drawEditorLegend();
  placeCursor();
  return Step::AwaitKey;
}
