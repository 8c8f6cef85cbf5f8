// Ctrl+P in the editor: the preview of the letter as it stands, and its print from there. A
// printer that is not ready is said on the message row; the letter stays as it was, unsaved.
#include "editor/print_preview.h"

#include <string>

#include "app/program.h"
#include "editor/editor.h"
#include "library/library_records.h"
#include "platform/files/errors.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/text/printable_text.h"
#include "print/preview.h"
#include "print/print.h"

Step previewCommand() {
  Program& p = program();
  const int count = storedLineCount(p.letter);
  drawStatusLeftBehindNow();
  if (showPreview(p.letter, count, p.letterTitle) != PreviewEnd::Print) return Step::Status;
  saveScreen();
  std::string refused;
  try {
    printHeldLetter(count);
  } catch (const RaisedError&) {
    refused = takeFailureReason();
    if (refused.empty()) refused = "the printer is off or not ready";
  }
  restoreScreen();
  if (!refused.empty()) {
    beep();
    useHighlight();
    std::string message = " NOT PRINTED: " + refused;
    message.resize(78, ' ');
    printAt(messageRow, 1, message.substr(0, 78));
    hideCursor();
    waitKey();  // the reason stays until a key is pressed; the key does nothing more
    useNormal();
    printAt(messageRow, 1, std::string(78, ' '));
    if (p.editor.insertMode) return insertModeOn();
  }
  return Step::Status;
}
