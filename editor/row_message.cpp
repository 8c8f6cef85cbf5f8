/*
 * Writes to row 25 and keeps one flag for whether a message stands there, so that a key which
 * follows no message costs no drawing. Showing a message sets the flag; clearing it, or refusing
 * for a full letter, resets it and restores the row, insert indicator included.
 */
#include "editor/row_message.h"

#include <string>

#include "app/program.h"
#include "editor/editor_screen.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {
constexpr int firstMessageColumn = 3;
constexpr int messageWidth = 76;
constexpr const char* letterFullMessage =
    "U N A B L E   T O   I N S E R T   A   L I N E  --  L E T T E R   F U L L";
bool standing = false;

// Row 25 as it is without a message: blank, with the insert indicator where insert mode is on.
void blankRow() {
  useNormal();
  printAt(messageRow, firstMessageColumn, std::string(messageWidth, ' '));
  if (program().editor.insertMode) insertModeOn();
}
}  // namespace

void showRowMessage(std::string_view text) {
  // Cut to 76 first, or the unsigned subtraction below would wrap for a longer text. A text of 20
  // characters gets 28 blanks on its left.
  std::string shown(text.substr(0, messageWidth));
  const size_t left = (messageWidth - shown.size()) / 2;
  shown = std::string(left, ' ') + shown;
  shown.resize(messageWidth, ' ');
  useHighlight();
  printAt(messageRow, firstMessageColumn, shown);
  useNormal();
  standing = true;
}

void showPlainRowMessage(std::string_view text) {
  std::string shown(text.substr(0, messageWidth));
  shown.resize(messageWidth, ' ');
  useNormal();
  printAt(messageRow, firstMessageColumn, shown);
  standing = true;
}

void clearRowMessage() {
  if (!standing) return;
  standing = false;
  blankRow();
}

void refuseLetterFull() {
  useNormal();
  printAt(messageRow, firstMessageColumn, letterFullMessage);
  beep();
  shortPause();
  standing = false;
  blankRow();
}
