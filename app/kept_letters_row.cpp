#include "app/kept_letters_row.h"

#include <string>

#include "app/program.h"
#include "editor/recovery.h"
#include "library/kept_letters.h"
#include "library/letter_text.h"
#include "platform/terminal/console.h"

namespace {
constexpr int noteRow = 17;
constexpr int width = 78;

void centred(int row, const std::string& text) {
  printAt(row, 2 + (width - static_cast<int>(text.size())) / 2, text);
}
}  // namespace

void drawKeptLettersNote(size_t count, const std::string& commandUtf8) {
  if (count == 0) return;
  const std::string said = count == 1 ? "1 letter waits to be brought back:"
                                      : std::to_string(count) + " letters wait to be brought back:";
  // The screen holds code-page bytes: a path past ASCII (a home directory named in UTF-8) is
  // shown in the characters it is typed with; one the code page cannot show keeps its bytes.
  const std::string command = titleFromUtf8(commandUtf8).value_or(commandUtf8);
  setColours(hintColour, menuBackground);
  if (said.size() + 1 + command.size() <= static_cast<size_t>(width)) {
    centred(noteRow, said + " " + command);
  } else {
    centred(noteRow, said);
    // A command longer than the row (a program deep in the tree) starts at column 1 and is cut
    // at column 80; the note printed when a letter is kept gives it whole.
    if (command.size() <= static_cast<size_t>(width)) centred(noteRow + 1, command);
    else printAt(noteRow + 1, 1, command.substr(0, 80));
  }
}

void drawKeptLettersRow() { drawKeptLettersNote(keptLetterFiles().size(), recoverCommand()); }
