#include "editor/row_message.h"

#include <string>

#include "app/program.h"
#include "editor/editor_screen.h"
#include "platform/terminal/console.h"

namespace {
constexpr int firstMessageColumn = 3;
constexpr int messageWidth = 76;
bool standing = false;
}  // namespace

void showRowMessage(std::string_view text) {
  std::string shown(text.substr(0, messageWidth));
  const size_t left = (messageWidth - shown.size()) / 2;
  shown = std::string(left, ' ') + shown;
  shown.resize(messageWidth, ' ');
  useHighlight();
  printAt(messageRow, firstMessageColumn, shown);
  useNormal();
  standing = true;
}

void clearRowMessage() {
  if (!standing) return;
  standing = false;
  useNormal();
  printAt(messageRow, firstMessageColumn, std::string(messageWidth, ' '));
  if (program().editor.insertMode) insertModeOn();
}
