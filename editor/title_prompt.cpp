// The title asked for on the editor's legend rows, for the commands that name another letter.
#include "editor/title_prompt.h"

#include "app/program.h"
#include "editor/legend_prompt.h"
#include "editor/prompt_key.h"
#include "library/letter_text.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/text/codepage.h"

namespace {
constexpr int questionRow = 20, fieldRow = 21, problemRow = 22, keysRow = 23;
constexpr int fieldColumn = 14;  // the first character of the title; "<" stands before it
constexpr int titleLength = 50;
}  // namespace

void tellOnPrompt(std::string_view text) {
  blankLegendRow(problemRow);
  useReversedHighlight();
  printAt(problemRow, 6, text);
  beep();
  shortPause();
  blankLegendRow(problemRow);
}

// Edits a fixed field by overwriting: the string is always 50 characters, blanks included, and the
// position stays within 1 to 50, so indexing by it needs no check.
std::optional<std::string> askTitle(std::string_view question, std::string_view problem) {
  // Also takes away what an earlier round left here, such as the saving note on row 22.
  for (int r = questionRow; r <= keysRow; ++r) blankLegendRow(r);
  useHighlight();
  printAt(questionRow, 6, question);
  printAt(fieldRow, 6, "TITLE:");
  printAt(fieldRow, fieldColumn - 1, "<" + std::string(titleLength, ' ') + ">");
  printAt(keysRow, 6, " Enter -TAKE THIS TITLE      Esc -BACK TO THE LETTER");
  useReversedHighlight();
  printAt(keysRow, 6, " Enter ");
  printAt(keysRow, 34, " Esc ");
  if (!problem.empty()) {
    printAt(problemRow, 6, problem);
    beep();
  }
  std::string title(titleLength, ' ');
  int position = 1;  // where the next character goes, 1 to 50
  for (;;) {
    useHighlight();
    locate(fieldRow, fieldColumn + position - 1, 1, 1, 13);
    const Key k = promptKey();
    // Whatever key comes takes the message away; emptying the view keeps later keys from blanking
    // the row again.
    if (!problem.empty()) {
      blankLegendRow(problemRow);
      problem = {};
    }
    if (k == keyEsc) return std::nullopt;
    if (k == keyEnter) {
      if (title.find_first_not_of(' ') == std::string::npos) {
        beep();
        continue;
      }
      return storedTitle(title);
    }
    if (!isExtended(k) && cp437Typeable(k)) {
      const char c = static_cast<char>(cp437Capital(static_cast<uint8_t>(k)));
      title[static_cast<size_t>(position - 1)] = c;
      useHighlight();
      printAt(fieldRow, fieldColumn + position - 1, std::string(1, c));
      // At position 50 the cursor stays, so further typing replaces the last character.
      if (position < titleLength) ++position;
    } else if (k == keyBackspace && position > 1) {
      // The character left of the cursor goes; at the field's end, the last one typed.
      if (!(position == titleLength && title.back() != ' ')) --position;
      // After ABC the position is 4: Backspace steps to 3 and blanks the C. In a full field it
      // stays at 50 and blanks that character; the next Backspace finds a blank there and steps to
      // 49.
      title[static_cast<size_t>(position - 1)] = ' ';
      useHighlight();
      printAt(fieldRow, fieldColumn + position - 1, " ");
    } else if (k == keyLeft && position > 1) {
      --position;
    } else if (k == keyRight && position < titleLength) {
      ++position;
    } else {
      // Left or Backspace at position 1 and Right at 50 come here too, like keys with no use in
      // the prompt.
      beep();
    }
  }
}
