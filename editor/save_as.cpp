// Ctrl+S: the letter as it stands saved as a new letter of the personal library under a title
// of its own; the editor goes on with the new letter, and the one it came from is not touched.
// A standard form filled in for one customer is so kept without overwriting the form.
#include "app/program.h"
#include "editor/editor_commands.h"
#include "editor/title_prompt.h"
#include "library/other_letters.h"
#include "platform/terminal/console.h"

namespace {
constexpr const char* titleTaken = " TITLE ALREADY IN USE - SELECT ANOTHER ";
}  // namespace

Step saveAsNewLetter() {
  std::string problem;
  for (;;) {
    std::optional<std::string> title = askTitle("SAVE AS A NEW LETTER OF THE PERSONAL LIBRARY", problem);
    if (!title) break;
    useHighlight();
    printAt(22, 6, " SAVING ");
    if (saveLetterAs(*title)) {
      drawTitleBar();
      forgetStatus();
      break;
    }
    problem = titleTaken;
  }
  drawEditorLegend();
  return Step::SettleCursor;
}
