#include <algorithm>
#include <functional>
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
#include "merge/address_list_print.h"
#include "print/preview.h"
#include "print/print_question.h"
#include "print/printer_choice.h"
#include "editor/recovery.h"

namespace {
constexpr int stopKey = 10;  // F10

// Thrown by the F10 handler to leave the job between two lines; caught only here.
struct PrintingStopped {};

PagePosition page;
int copiesLeft = 1;  // times the pages go to the printer in this job (LPT1's copies)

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

// A PDF file's name for a letter: its stem (letters, digits) and ".pdf".
std::string pdfNameOf(const std::string& stem) {
  std::string name;
  for (char c : stem)
    if ((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9')) name += c;
  return (name.empty() ? std::string("LETTER") : name) + ".pdf";
}

// The print question for the list's highlighted letter: Ctrl+P shows its preview (its Enter
// prints, its Esc comes back here).
std::optional<PrintTarget> askForListLetter(std::string& pdfPath, bool& forAddressList) {
  Program& p = program();
  const std::string name = pdfNameOf(p.list.rowStems[static_cast<size_t>(p.list.selectedRow)]);
  pdfPath = packageDirectory() + "/" + name;
  return askPrintTarget(name, [&] {
    loadLetter(p.list.selectedRecord());
    bool print = showPreview(p.letter, p.lineCount, p.letterTitle) == PreviewEnd::Print;
    return print;
  }, &forAddressList);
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

// inPlace: the paragraph marks of the letter's lines become blanks in the buffer itself (a
// letter loaded for the print, or a batch's own copy); else the letter stays as it is.
void printPages(LetterBuffer& letter, int lineCount, bool inPlace) {
  startPage();
  page = PagePosition{};
  int count = std::min(lineCount, letterLines);
  for (int j = 1; j <= count; ++j) {
    checkTraps();  // F10 pressed during the last line stops the job here
    std::string copy;
    if (!inPlace) copy = letter.line(j);
    std::string& line = inPlace ? letter.line(j) : copy;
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

// Ends the job. While the print server takes it, F10 (or Esc) still stops: the job is
// cancelled and nothing of it prints.
void finishStoppable(PrintJob& job) {
  attachTrap(stopKey, [] {
    setTrap(stopKey, TrapState::Off);
    throw PrintingStopped{};
  });
  alsoTrapKey(stopKey, keyEsc);
  setTrap(stopKey, TrapState::On);
  try {
    job.finish();
  } catch (const PrintingStopped&) {
    // the job goes with ~PrintJob (printerClose)
  }
  setTrap(stopKey, TrapState::Off);
}

// Shows that printing has begun and lets F10 (or Esc, for terminals that keep F10 for their
// menu) stop it.
void startStoppable() {
  showPrinting();
  attachTrap(stopKey, stopPrinting);
  alsoTrapKey(stopKey, keyEsc);
  setTrap(stopKey, TrapState::On);
}

// Runs `before` (the letter loaded), then opens the job under the title `title` gives then; a
// press of F10 while the job opens (the print server's answer) stops the wait. Stopped before
// the job is there, nothing is printed, a queue's job is cancelled, and false is returned. A
// letter that cannot be read, or a printer refused at once, goes on as the error it is, leaving
// F10 and Esc to the error box and the screens after it.
bool openStoppableJob(std::optional<PrintJob>& job, const std::function<void()>& before,
                      const std::function<std::string()>& title) {
  try {
    before();
    job.emplace(title());
  } catch (const PrintingStopped&) {
    setTrap(stopKey, TrapState::Off);
    printerClose();
    return false;
  } catch (...) {
    setTrap(stopKey, TrapState::Off);
    printerClose();
    throw;
  }
  return true;
}

// Prints the highlighted letter of the list (loaded first), or with lineCount >= 0 the letter
// the program holds now, as it stands.
void printLetter(int lineCount = -1) {
  startStoppable();
  // F10 waits while the letter loads: a press then stops the print right after. The job is
  // opened once the letter is there, under its title.
  std::optional<PrintJob> job;
  const auto load = [lineCount] {
    if (lineCount >= 0) return;
    setTrap(stopKey, TrapState::Suspended);
    loadLetter(program().list.selectedRecord());
    setTrap(stopKey, TrapState::On);
  };
  if (!openStoppableJob(job, load, jobTitle)) return;
  try {
    for (int copy = 0; copy < std::max(copiesLeft, 1); ++copy)
      printPages(program().letter, lineCount < 0 ? program().lineCount : lineCount, lineCount < 0);
  } catch (const PrintingStopped&) {
    // F10: what was printed so far is the job
  }
  finishStoppable(*job);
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

// The chosen printer holds for exactly one print.
struct ChosenPrinter {
  ChosenPrinter(const PrintTarget& t, const std::string& pdfPath) { setJobTarget(t, pdfPath); }
  ~ChosenPrinter() { clearJobTarget(); }
  ChosenPrinter(const ChosenPrinter&) = delete;
  ChosenPrinter& operator=(const ChosenPrinter&) = delete;
};

// Prints with the copies as the printer takes them: a queue makes them from one job (its copies
// attribute), LPT1 and the print helper's other jobs get the pages again for each copy.
void printCopies(const PrintTarget& t, int lineCount) {
  const int passes = t.printer.kind == PrinterChoice::Kind::Lpt1 ? t.copies : 1;
  copiesLeft = passes;
  printLetter(lineCount);
}

void printHeldLetter(int lineCount) {
  useHighlight();
  printAt(22, 1, std::string(80, ' '));
  printAt(23, 1, std::string(80, ' '));
  Program& p = program();
  const std::string name = pdfNameOf(p.loadedStem);
  std::optional<PrintTarget> t = askPrintTarget(name, nullptr);
  if (!t) return;
  ChosenPrinter chosen(*t, packageDirectory() + "/" + name);
  printCopies(*t, std::max(lineCount, 0));
}

bool printSelectedLetter() {
  useNormal();
  printAt(22, 1, std::string(80, ' '));
  useHighlight();
  printAt(23, 1, std::string(80, ' '));
  std::string pdfPath;
  bool forAddressList = false;
  if (std::optional<PrintTarget> t = askForListLetter(pdfPath, forAddressList)) {
    ChosenPrinter chosen(*t, pdfPath);
    if (forAddressList) {
      printForAddressList();
      return false;
    }
    printCopies(*t, -1);
  }
  useNormal();
  printAt(22, 1, std::string(80, ' '));
  useHighlight();
  drawKeyLegend(program().list.legendMask);
  return true;
}

void printLetters(const std::string& jobTitle, const std::vector<PrintedLetter>& letters) {
  startStoppable();
  std::optional<PrintJob> job;
  if (!openStoppableJob(job, [] {}, [&jobTitle] { return jobTitle; })) return;
  try {
    // Each letter starts on a new sheet with its own page numbers, as if printed alone.
    for (const PrintedLetter& l : letters) {
      LetterBuffer copy = *l.letter;  // the marks become blanks in the copy only
      setTrap(stopKey, TrapState::On);  // each letter's last page ends with the trap off
      printPages(copy, l.lines, true);
    }
  } catch (const PrintingStopped&) {
    // F10 or Esc: what was printed so far is the job
  }
  finishStoppable(*job);
}
