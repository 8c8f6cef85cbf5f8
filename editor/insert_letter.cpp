// Ctrl+O: another letter of either library put in above the cursor's line, as one undo step.
// Standard forms so serve as boilerplate: a closing, a letterhead, a paragraph of terms.
#include "app/program.h"
#include "editor/clipboard.h"
#include "editor/editor_commands.h"
#include "editor/prompt_key.h"
#include "editor/row_message.h"
#include "editor/selection.h"
#include "editor/title_prompt.h"
#include "library/other_letters.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {

// Which of two letters of the same title: the standard one or the personal one; nothing on Esc.
std::optional<FoundLetter> askWhichLibrary(const std::vector<FoundLetter>& found) {
  useHighlight();
  printAt(22, 4, std::string(74, ' '));
  printAt(22, 6, "IN BOTH LIBRARIES:   S -THE STANDARD ONE    P -THE PERSONAL ONE");
  useReversedHighlight();
  printAt(22, 26, " S ");
  printAt(22, 46, " P ");
  for (;;) {
    const Key k = promptKey();
    if (promptKeyPasted()) continue;  // pasted text answers no question
    if (k == keyEsc) return std::nullopt;
    if (k == 'S' || k == 's') return found.front();
    if (k == 'P' || k == 'p') return found.back();
    beep();
  }
}

// The letter the user names, or nothing when the user went back.
std::optional<FoundLetter> chooseLetter() {
  std::string problem;
  for (;;) {
    std::optional<std::string> title = askTitle("INSERT ANOTHER LETTER ABOVE THE CURSOR'S LINE", problem);
    if (!title) return std::nullopt;
    std::vector<FoundLetter> found = lettersTitled(*title);
    if (found.empty()) {
      problem = " NO LETTER OF EITHER LIBRARY HAS THIS TITLE ";
      continue;
    }
    if (found.size() == 1) return found.front();
    // A title is unique within its library: two letters are one of each.
    if (std::optional<FoundLetter> chosen = askWhichLibrary(found)) return chosen;
    return std::nullopt;
  }
}
}  // namespace

Step insertAnotherLetter() {
  std::optional<FoundLetter> chosen = chooseLetter();
  drawEditorLegend();
  if (!chosen) return Step::SettleCursor;
  ClippedText text;
  for (const std::string& l : linesOfLetter(*chosen)) text.lines.push_back({l.substr(0, textColumns), l[markColumn - 1]});
  if (text.empty()) return Step::SettleCursor;
  EditorState& e = program().editor;
  const int line = e.currentLine();
  std::optional<TextPlace> end = pasteText(program().letter, {line, 1}, text);
  if (!end) {
    refuseLetterFull();
    return Step::SettleCursor;
  }
  if (int n = anchorLineOf(program().letter)) e.anchorLine = static_cast<int16_t>(n);
  // The cursor stays on its line, which now stands below what came in.
  return placeEditorAt(end->line, e.textColumn());
}
