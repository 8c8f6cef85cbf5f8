#include "app/kept_letters_row.h"

#include <string>

#include "app/program.h"
#include "editor/recovery.h"
#include "library/kept_letters.h"
#include "platform/console.h"

namespace {
constexpr int noteRow = 17;
constexpr int width = 78;

void centred(int row, const std::string& text) {
  printAt(row, 2 + (width - static_cast<int>(text.size())) / 2, text);
}
}  // namespace

void drawKeptLettersRow() {
  const size_t count = keptLetterFiles().size();
  if (count == 0) return;
  const std::string said = count == 1 ? "1 letter waits to be brought back:"
                                      : std::to_string(count) + " letters wait to be brought back:";
  const std::string command = recoverCommand();
  setColours(hintColour, menuBackground);
  if (said.size() + 1 + command.size() <= static_cast<size_t>(width)) {
    centred(noteRow, said + " " + command);
  } else {
    centred(noteRow, said);
    // A command longer than the row (a program deep in the tree) starts at column 1 and is cut
    // at column 80; letters --help and the exit notes give it whole.
    if (command.size() <= static_cast<size_t>(width)) centred(noteRow + 1, command);
    else printAt(noteRow + 1, 1, command.substr(0, 80));
  }
}
