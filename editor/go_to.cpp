// Going about the letter: to its first line (Ctrl+Home), to the end of its last line with text
// (Ctrl+End), to a line by its number (Ctrl+G, asked over the legend), and the letter's counts
// on row 25 (Ctrl+W).
#include <algorithm>
#include <string>

#include "app/program.h"
#include "editor/counts.h"
#include "editor/editor_commands.h"
#include "editor/find_commands.h"
#include "editor/legend_prompt.h"
#include "editor/prompt_key.h"
#include "editor/row_message.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {
// Every jump here ends in bringCursorTo, which moves the cursor within the window when the line is
// already on show and otherwise scrolls, telling the editor's loop by its Step whether to redraw.
// The line number is asked for over the legend, which is put back on both ways out.
EditorState& ed() { return program().editor; }
LetterBuffer& letter() { return program().letter; }

constexpr int promptRow = 21;
constexpr int numberColumn = 20;

std::string counted(int n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}
}  // namespace

Step bringCursorTo(int n, int column) {
  // Called while cursorRow and cursorColumn still name the old place.
  refreshCursorCell();
  EditorState& e = ed();
  e.cursorColumn = column + 4;
  if (n >= e.topLine && n < e.topLine + windowLines) {
    e.cursorRow = n - e.topLine + firstWindowRow;
    return Step::SettleCursor;
  }
  e.topLine = std::min(n, lastTopLine);
  e.cursorRow = n - e.topLine + firstWindowRow;
  return Step::Redraw;
}

Step goToFirstLine() { return bringCursorTo(1, 1); }

Step goToLastLine() {
  int n = letterLines;
  while (n > 1 && isBlankLine(letter().line(n))) --n;
  const std::string& line = letter().line(n);
  int column = 1;
  if (!isTopOfPage(line)) {
    // The search starts at column 72 and so leaves out the mark behind it.
    const size_t last = line.find_last_not_of(' ', textColumns - 1);
    // One column after the text: "Dear" ends at index 3 and gives column 5. A full line would give
    // 73 and is held at 72.
    if (last != std::string::npos) column = std::min(textColumns, static_cast<int>(last) + 2);
  }
  return bringCursorTo(n, column);
}

Step goToLineCommand() {
  blankLegendRows();
  useHighlight();
  printAt(promptRow, 6, "GO TO LINE:");
  int c = drawKeyCap(23, 6, " Enter ", " = Go to the line (1 to 150)");
  drawKeyCap(23, c + 3, " Esc ", " = Back to the letter");
  std::string digits;
  for (;;) {
    useNormal();
    // The padding to four columns wipes a digit just erased.
    printAt(promptRow, numberColumn, (digits + "    ").substr(0, 4));
    locate(promptRow, numberColumn + static_cast<int>(digits.size()), 1, 1, 13);
    const Key k = promptKey();
    if (k == keyEsc) break;
    if (k == keyEnter) {
      // No digits count as 0, which the range refuses, since stoi throws on an empty string. Three
      // digits at most cannot overflow.
      const int n = digits.empty() ? 0 : std::stoi(digits);
      if (n >= 1 && n <= letterLines) {
        drawEditorLegend();
        return bringCursorTo(n, 1);
      }
      beep();
    } else if (k == keyBackspace && !digits.empty()) {
      digits.pop_back();
    } else if (k >= '0' && k <= '9' && digits.size() < 3) {
      digits += static_cast<char>(k);
    } else {
      // Also reached by Backspace with nothing typed and by a fourth digit.
      beep();
    }
  }
  drawEditorLegend();
  return Step::SettleCursor;
}

Step showCounts() {
  const LetterCounts n = countLetter(letter(), ed().currentLine());
  showRowMessage(counted(n.lines, "LINE", "LINES") + "  " + counted(n.words, "WORD", "WORDS") + "  " +
                 counted(n.characters, "CHARACTER", "CHARACTERS") + "  " + counted(n.pages, "PAGE", "PAGES") +
                 "  ON PAGE " + std::to_string(n.cursorPage));
  return Step::SettleCursor;
}
