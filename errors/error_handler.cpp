#include "errors/error_handler.h"

#include <array>
#include <cstdio>
#include <string_view>

#include "app/frame.h"
#include "app/program.h"
#include "app/startup.h"
#include "app/return_to_main.h"
#include "platform/process/chain.h"
#include "platform/text/codepage.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace {
constexpr int boxWidth = 52;
constexpr int boxTop = 18;
constexpr int boxLeft = 14;
constexpr int boxFg = 15;
constexpr int boxBg = 1;
constexpr std::string_view boxAnswer = "Press ENTER to retry or Esc to return to MAIN MENU";

using ErrorText = std::array<std::string_view, 3>;
constexpr std::string_view blankText = "                                                    ";

constexpr std::array<ErrorText, 4> errorTexts{{
    {" Your printer is off or not ready to print. Correct ",
     " the error and try again.                           ",
     blankText},
    {" There is no more room on your floppy disk. Exit    ",
     " your Tarvelmoric program and try this function     ",
     " again with a new, blank disk.                      "},
    {" There is an error reading your floppy disk. Check  ",
     " your disk and try this function again.             ",
     blankText},
    {" The program cannot find a file on your disk. Be    ",
     " sure the correct disk is in the drive and try this ",
     " function again.                                    "},
}};

constexpr bool textsFitTheBox() {
  for (const ErrorText& text : errorTexts) {
    for (std::string_view line : text) {
      if (line.size() != boxWidth) return false;
    }
  }
  return true;
}
static_assert(textsFitTheBox(), "every line of an error text fills the box's inside");

// A number as the report writes it: a leading blank (or the minus sign) and a trailing blank.
std::string reportNumber(int n) {
  std::string text(1, n < 0 ? '-' : ' ');
  text += std::to_string(n < 0 ? -static_cast<long>(n) : n);
  text += ' ';
  return text;
}

// The row under the key legend, which the library screens leave blank: why the printer
// refused, in the box's colours across the screen, so that the user can mend it before Enter.
constexpr int reasonRow = 24;
constexpr size_t reasonWidth = 78;

// UTF-8 as the PC character set shows it ('?' for a character it lacks), cut to the row.
std::string reasonText(const std::string& reason) {
  std::string out = "Printer: ";
  for (size_t i = 0; i < reason.size();) {
    auto b = static_cast<unsigned char>(reason[i]);
    size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : 4;
    char32_t c = n == 1 ? b : b & (0xFF >> (n + 1));
    for (size_t k = 1; k < n && i + k < reason.size(); ++k) c = (c << 6) | (reason[i + k] & 0x3F);
    i += n;
    int byte = c >= 32 && c < 127 ? static_cast<int>(c) : cp437FromUnicode(c);
    out += byte < 0 ? '?' : static_cast<char>(byte);
  }
  if (out.size() > reasonWidth) out = out.substr(0, reasonWidth - 3) + "...";
  return out;
}

void drawReason(const std::string& reason) {
  setColours(boxFg, boxBg);
  std::string row = " " + reasonText(reason);
  row.resize(80, ' ');
  printAt(reasonRow, 1, row);
}

void drawErrorBox(int kind) {
  setColours(boxFg, boxBg);
  hideCursor();
  printAt(boxTop, boxLeft, boxLine(boxTopLeft, boxWidth, boxTopRight));
  for (int r = boxTop + 1; r <= boxTop + 3; ++r) {
    printAt(r, boxLeft, std::string(1, boxVertical));
    printAt(r, boxLeft + boxWidth + 1, std::string(1, boxVertical));
  }
  printAt(boxTop + 4, boxLeft, boxLine(boxBottomLeft, boxWidth, boxBottomRight));
  printAt(boxTop + 4, boxLeft + 2, boxAnswer);
  const ErrorText& text = errorTexts[static_cast<size_t>(kind - 1)];
  for (int line = 0; line < 3; ++line) printAt(boxTop + 1 + line, boxLeft + 1, text[static_cast<size_t>(line)]);
}

// Enter or Esc; every other key is ignored. No trap acts meanwhile (not even F2 when the
// failure broke into the help window), so the user always gets one of the two answers.
Key answerFromBox() {
  for (int f = 1; f <= 10; ++f) setTrap(f, TrapState::Off);
  for (;;) {
    Key k = waitKey();
    if (k == keyEnter || k == keyEsc) return k;
  }
}

// An unlisted code ends the program with its report, on the screen where the cursor stands
// and, since the screen goes when the terminal is given back, on standard error too.
[[noreturn]] void endWithReport(int code, int place) {
  std::string report = errorReport(code, place);
  printLine();
  printLine(report);
  restoreTerminal();
  std::fprintf(stderr, "\n%s\n", report.c_str());
  throw ProgramExit{exitUnlistedError};
}

// A failure while the handler was already dealing with one is not handed to it again: the
// program ends and says why, so that the user can always leave.
[[noreturn]] void endAfterSecondFailure(const RaisedError& e) {
  restoreTerminal();
  std::fprintf(stderr, "letters: the way out failed too, ending: %s\n",
               errorReport(e.code, e.place).c_str());
  throw ProgramExit{exitHandlerFailed};
}
}  // namespace

int errorKind(int code) {
  switch (code) {
    case errDeviceTimeout:
    case errDeviceFault:
    case errOutOfPaper:
    case errDeviceIO:
    case errDeviceUnavailable:
      return 1;
    case errDiskFull:
      return 2;
    case errWriteProtected:
    case errDiskNotReady:
    case errMediaError:
      return 3;
    case errFileNotFound:
      return 4;
    default:
      return 0;
  }
}

std::string errorReport(int code, int place) {
  return "Error =" + reportNumber(code) + "   Error line =" + reportNumber(place);
}

void handleError(int code, int place) {
  // The way out after Esc may fail once more and show a second box (the two saved screens
  // then held are all the stack keeps); a second failure of it ends the program.
  int wayOutFailures = 0;
  for (;;) {
    int kind = errorKind(code);
    if (kind == 0) endWithReport(code, place);
    std::string reason = takeFailureReason();
    saveScreen();
    beep();
    beep();
    drawErrorBox(kind);
    if (kind == 1 && !reason.empty()) drawReason(reason);
    if (answerFromBox() == keyEnter) {
      restoreScreen();
      program().shared.returnLevel = program().returnLevelAtStart;
      try {
        // A shared state that start-up never read is left as the main program wrote it.
        if (program().sharedStateKnown) writeSharedState();
      } catch (const RaisedError& e) {
        endAfterSecondFailure(e);
      }
      restart();
    }
    try {
      returnToMainMenu();
    } catch (const RaisedError& e) {
      if (++wayOutFailures == 2) endAfterSecondFailure(e);
      code = e.code;
      place = e.place;
    }
  }
}
