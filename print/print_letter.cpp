#include <algorithm>
#include <optional>
#include <string>

#include "app/frame.h"
#include "app/program.h"
#include "library/library_screens.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "print/printer.h"
#include "print/page_layout.h"
#include "print/print.h"
#include "print/print_job.h"
#include "print/printed_pages.h"
#include "print/preview.h"

namespace {
constexpr int stopKey = 10;  // F10

// Thrown by the F10 handler to leave the job between two lines; caught only here.
struct PrintingStopped {};

PagePosition page;

// The printer is open and the F10 trap may be on for exactly as long as this lives. A job that
// ends (finished or stopped) is finished by finish(); one left by a failure on its way to the
// error handler is let go unfinished.
struct PrintJob {
  explicit PrintJob(const std::string& title) { printerOpen(title); }
  void finish() { printerFinish(); }
  ~PrintJob() {
    setTrap(stopKey, TrapState::Off);
    printerClose();
  }
  PrintJob(const PrintJob&) = delete;
  PrintJob& operator=(const PrintJob&) = delete;
};

void emptyLines(int count) {
  for (int i = 0; i < count; ++i) printerLine("");
}

void startPage() { emptyLines(topMarginLines); }

// The ready prompt: true for Enter, false for Esc; Ctrl+P shows the preview of the letter (its
// Enter prints, its Esc comes back here); every other key beeps.
bool printerReady() {
  for (;;) {
    useHighlight();
    hideCursor();
    printAt(23, 21, "READY PRINTER . . . PRESS ENTER TO PRINT");
    Key k = waitKey();
    if (k == keyEsc) return false;
    if (k == keyEnter) return true;
    if (k == keyCtrlP) {
      Program& p = program();
      loadLetter(p.list.selectedRecord());
      if (showPreview(p.letter, p.lineCount, p.letterTitle) == PreviewEnd::Print) return true;
      continue;
    }
    beep();
  }
}

void showPrinting() {
  useHighlight();
  printAt(23, 1, std::string(79, ' '));
  printAt(23, 20, "PRINTING . . . PRESS ");
  useReversedHighlight();
  print(" F10 ");
  useHighlight();
  print(" TO STOP PRINTING");
}

// The job's name on the print server: the letter's title as the list shows it.
std::string jobTitle() {
  std::string title = printedText(program().letterTitle);
  size_t end = title.find_last_not_of(' ');
  return end == std::string::npos ? "letter" : title.substr(0, end + 1);
}

void printPages(int lineCount) {
  Program& p = program();
  startPage();
  page = PagePosition{};
  int count = std::min(lineCount, letterLines);
  for (int j = 1; j <= count; ++j) {
    checkTraps();  // F10 pressed during the last line stops the job here
    std::string line = p.letter.line(j);  // a copy: the letter may be the one being edited
    blankParagraphMark(line);
    if (startsNewPage(line, page)) {
      // A page number line is never cut short by F10.
      setTrap(stopKey, TrapState::Suspended);
      endPage();
      setTrap(stopKey, TrapState::On);
      startPage();
      if (isTopOfPage(line)) continue;  // the mark itself is not printed
    }
    printerLine(line);
    ++page.linesOnPage;
  }
  checkTraps();  // the last line is a line like the others: F10 typed during it still stops
  setTrap(stopKey, TrapState::Off);
  endPage();
  printerText(std::string(1, formFeed));
}

// Prints the highlighted letter of the list (loaded first), or with lineCount >= 0 the letter
// the program holds now, as it stands.
void printLetter(int lineCount = -1) {
  showPrinting();
  attachTrap(stopKey, stopPrinting);
  alsoTrapKey(stopKey, keyEsc);  // for terminals that keep F10 for their menu
  setTrap(stopKey, TrapState::On);

  // F10 waits while the letter loads: a press then stops the print right after. The job is
  // opened once the letter is there, under its title; a press while it opens (the print
  // server's answer) stops the wait. Stopped before the job is there, nothing is printed and a
  // queue's job is cancelled.
  std::optional<PrintJob> job;
  try {
    if (lineCount < 0) {
      setTrap(stopKey, TrapState::Suspended);
      loadLetter(program().list.selectedRecord());
      setTrap(stopKey, TrapState::On);
    }
    job.emplace(jobTitle());
  } catch (const PrintingStopped&) {
    setTrap(stopKey, TrapState::Off);
    printerClose();
    return;
  } catch (...) {
    // A letter that cannot be read, or a printer refused at once, leaves F10 and Esc to the
    // error box and the screens after it.
    setTrap(stopKey, TrapState::Off);
    printerClose();
    throw;
  }
  try {
    printPages(lineCount < 0 ? program().lineCount : lineCount);
  } catch (const PrintingStopped&) {
    // F10: what was printed so far is the job
  }
  // While the print server takes the job, F10 (or Esc) still stops: the job is cancelled and
  // nothing of it prints.
  attachTrap(stopKey, [] {
    setTrap(stopKey, TrapState::Off);
    throw PrintingStopped{};
  });
  alsoTrapKey(stopKey, keyEsc);
  setTrap(stopKey, TrapState::On);
  try {
    job->finish();
  } catch (const PrintingStopped&) {
    // the job goes with ~PrintJob (printerClose)
  }
  setTrap(stopKey, TrapState::Off);
}
}  // namespace

void endPage() {
  emptyLines(footPaddingLines(page.linesOnPage));
  printerText(pageNumberText(page.pageNumber));
  printerText(std::string(1, formFeed));
  page.linesOnPage = topMarginLines;
  ++page.pageNumber;
}

void stopPrinting() {
  setTrap(stopKey, TrapState::Off);
  // The unfinished page gets no number. Stopped while the printer is still being opened (a
  // print server that has not answered yet), there is no page and no job to finish.
  if (printerTakesOutput()) printerText(std::string(1, formFeed) + "\r\n");
  throw PrintingStopped{};
}

void printHeldLetter(int lineCount) {
  useHighlight();
  printAt(23, 1, std::string(80, ' '));
  printLetter(std::max(lineCount, 0));
}

void printSelectedLetter() {
  useNormal();
  printAt(22, 1, std::string(80, ' '));
  useHighlight();
  printAt(23, 1, std::string(80, ' '));
  if (printerReady()) printLetter();
  useHighlight();
  drawKeyLegend(program().list.legendMask);
}
