// The print question's rows and keys.
#include "print/print_question.h"

#include <algorithm>
#include <vector>

#include "app/program.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "print/preview.h"

namespace {
constexpr int choiceRow = 22;
constexpr int labelColumn = 11;
// 28 columns from column 11 end at 38, which leaves column 39 blank before the arrows at 40. A
// label of 30 characters is cut to 27 and a "~".
constexpr int labelWidth = 28;

void drawChoice(const PrintTarget& t, const std::string& pdfName, const std::string& copies, bool preview) {
  useHighlight();
  printAt(choiceRow, 1, std::string(80, ' '));
  printAt(choiceRow, 2, "PRINTER:");
  std::string label = printerLabel(t.printer, pdfName);
  if (label.size() > static_cast<size_t>(labelWidth)) label = label.substr(0, labelWidth - 1) + "~";
  printAt(choiceRow, labelColumn, label);
  printAt(choiceRow, 40, "\x18\x19 -CHANGE");
  printAt(choiceRow, 52, "COPIES: " + std::string(copies.size() < 2 ? 2 - copies.size() : 0, ' ') + copies);
  if (preview) printAt(choiceRow, 65, "Ctrl+P -PREVIEW");
  printAt(23, 21, "READY PRINTER . . . PRESS ENTER TO PRINT");
  hideCursor();
}
}  // namespace

std::optional<PrintTarget> askPrintTarget(const std::string& pdfName, const std::function<bool()>& preview,
                                          bool* forAddressList) {
  PrintTarget t = keptPrintTarget();
  // The choice as first offered: one accepted unchanged is not stored again.
  const PrintTarget shown = t;
  std::string copies = std::to_string(t.copies);
  bool fresh = true;  // the first digit typed replaces the number shown
  std::vector<PrinterChoice> printers;
  for (;;) {
    drawChoice(t, pdfName, copies, static_cast<bool>(preview));
    const Key k = waitKey();
    if (k == keyEsc) return std::nullopt;
    if (k == keyEnter) {
      // An emptied field counts as 0, so Enter beeps and the question stays.
      const int n = copies.empty() ? 0 : std::stoi(copies);
      if (n < 1 || n > maxCopies) {
        beep();
        continue;
      }
      t.copies = n;
      if (!(t.printer == shown.printer && t.copies == shown.copies)) keepPrintTarget(t);
      return t;
    }
    if (k == keyUp || k == keyDown) {
      // The printers are asked for at the first Up or Down, and that list then serves until the
      // question ends.
      if (printers.empty()) {
        useHighlight();
        printAt(choiceRow, labelColumn, std::string(labelWidth, ' '));
        printAt(choiceRow, labelColumn, "ASKING THE PRINT SERVER . . .");
        printers = availablePrinters(t.printer);
      }
      auto at = std::find(printers.begin(), printers.end(), t.printer);
      long i = at == printers.end() ? 0 : at - printers.begin();
      const long count = static_cast<long>(printers.size());
      // Wraps round at both ends: of 3 printers, Down from index 2 gives 3 % 3 = 0 and Up from
      // index 0 gives 2 % 3 = 2. Adding count - 1 keeps the sum from going below 0.
      i = (i + (k == keyDown ? 1 : count - 1)) % count;
      t.printer = printers[static_cast<size_t>(i)];
      continue;
    }
    if (k >= '0' && k <= '9') {
      // With 12 shown, typing 3 and 5 gives 35, and a third digit beeps. A 0 typed first clears
      // the number shown and beeps, leaving the field empty.
      if (fresh) copies.clear();
      fresh = false;
      if (copies.size() < 2 && !(copies.empty() && k == '0')) copies += static_cast<char>(k);
      else beep();
      continue;
    }
    if (k == keyBackspace && !copies.empty()) {
      copies.pop_back();
      fresh = false;
      continue;
    }
    if (k == keyF5 && forAddressList) {
      *forAddressList = true;
      // This way out stores nothing for later prints, not even a printer changed with the arrows.
      t.copies = 1;
      return t;
    }
    if (k == keyCtrlP && preview) {
      // The copies are checked as for Enter, but a number out of range leads back to the question
      // without a beep.
      if (preview()) {
        const int n = copies.empty() ? 0 : std::stoi(copies);
        if (n >= 1 && n <= maxCopies) {
          t.copies = n;
          if (!(t.printer == shown.printer && t.copies == shown.copies)) keepPrintTarget(t);
          return t;
        }
      }
      continue;
    }
    beep();
  }
}
