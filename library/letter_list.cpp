// The letter list: the titles of the current library 13 to a page in a double box, the
// highlight moved with the cursor keys, opening, printing and deleting the highlighted letter.
#include "library/letter_list.h"

#include <algorithm>
#include <array>
#include <string>

#include "app/frame.h"
#include "app/program.h"
#include "editor/recovery.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "library/stranded_index.h"
#include "library/wastebasket.h"
#include "merge/fill_in_screen.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "print/print.h"

namespace {

// Thirteen entries fill rows 6 to 18, between the box borders on rows 4 and 20. rowTitles is
// indexed by screen row and ends at 18, so a larger page needs a larger array and a taller box.
constexpr int pageSize = 13;
constexpr int firstListRow = 6;
// drawPage prints each entry from column 14 with two blanks in front, which puts the title itself
// here; showTitle must start at the same column to repaint it in place.
constexpr int titleColumn = 16;

constexpr std::string_view selectHint = "Select a form or letter and press Enter.";
constexpr std::string_view commandLine =
    "    CURSOR KEYS -SELECT FORM/LETTER    F5 -FILL IN    F10 -DELETE FORM/LETTER   ";
constexpr std::string_view noLettersMessage =
    " Since you have no letters, you must create one before editing. ";

// The titles shown on rows 6 to 18, so that moving the highlight never reads the index.
std::array<std::string, 19> rowTitles;

ListState& list() { return program().list; }

// Where another user's version was kept by the last save, until the list has said so.
std::string theirVersionPath;

// The command that brings the letter just deleted back, until the list has said it.
std::string undeleteHint;

// The path as the screen can show it in at most `width` columns: the bare name when it is in
// the package directory, characters outside printable ASCII as "?", and a path too long kept
// by its end after "...".
std::string shownPath(const std::string& path, size_t width) {
  std::string cwd = packageDirectory() + "/";
  std::string shown = path.starts_with(cwd) ? path.substr(cwd.size()) : path;
  for (char& c : shown)
    if (c < 32 || c > 126) c = '?';
  if (shown.size() > width) shown = "..." + shown.substr(shown.size() - (width - 3));
  return shown;
}

// The note of tellTheirVersionOnList: on row 24, or rows 24 and 25 when the place is long.
void showTheirVersionNote() {
  if (theirVersionPath.empty()) return;
  constexpr int width = 78;
  constexpr std::string_view said = " ANOTHER USER'S VERSION IS KEPT IN ";
  const std::string where = shownPath(theirVersionPath, width - 2);
  theirVersionPath.clear();
  auto centred = [](int row, const std::string& text) {
    printAt(row, 1 + (width - static_cast<int>(text.size())) / 2, text);
  };
  useHighlight();
  beep();
  if (said.size() + where.size() + 1 <= width) {
    centred(24, std::string(said) + where + " ");
  } else {
    centred(24, std::string(said));
    centred(25, " " + where + " ");
  }
  shortPause();
  useNormal();
  printAt(24, 1, std::string(width, ' '));
  printAt(25, 1, std::string(width, ' '));
}

// After a deletion: rows 24 and 25 say the letter is in the wastebasket and the command that
// brings it back, until the next key.
bool showUndeleteHint() {
  if (undeleteHint.empty()) return false;
  constexpr int width = 78;
  std::string command = undeleteHint;
  undeleteHint.clear();
  if (command.size() > width - 2) command = "..." + command.substr(command.size() - (width - 5));
  auto centred = [](int row, const std::string& text) {
    printAt(row, 1 + (width - static_cast<int>(text.size())) / 2, text);
  };
  useHighlight();
  centred(24, " KEPT IN THE WASTEBASKET. TO BRING IT BACK, TYPE AT A SHELL PROMPT: ");
  centred(25, " " + command + " ");
  useNormal();
  return true;
}

void clearNoteRows() {
  useNormal();
  printAt(24, 1, std::string(78, ' '));
  printAt(25, 1, std::string(78, ' '));
}

// Repaints the title at selectedRow from rowTitles. A caller passes false before it changes
// selectedRow and true afterwards; otherwise the old row would stay reversed.
void showTitle(bool highlighted) {
  if (highlighted) {
    useReversedNormal();
  } else {
    useNormal();
  }
  printAt(list().selectedRow, titleColumn, rowTitles[static_cast<size_t>(list().selectedRow)]);
}

// Traces the border clockwise from the top left corner. The inside is columns 14 to 67, the 54
// columns that drawPage blanks on unused rows.
void drawBox() {
  setColours(frameColourOnNormal(), program().colours.normalBg);
  for (int c = 14; c <= 67; ++c) printAt(4, c, std::string(1, boxHorizontal));
  printAt(4, 68, std::string(1, boxTopRight));
  for (int r = 5; r <= 19; ++r) printAt(r, 68, std::string(1, boxVertical));
  printAt(20, 68, std::string(1, boxBottomRight));
  for (int c = 67; c >= 14; --c) printAt(20, c, std::string(1, boxHorizontal));
  printAt(20, 13, std::string(1, boxBottomLeft));
  for (int r = 19; r >= 5; --r) printAt(r, 13, std::string(1, boxVertical));
  printAt(4, 13, std::string(1, boxTopLeft));
}

void drawHintRows() {
  useNormal();
  printAt(21, 21, selectHint);
  useHighlight();
  printAt(22, 1, commandLine);
  useReversedHighlight();
  printAt(22, 4, " CURSOR KEYS ");
  printAt(22, 39, " F5 ");
  printAt(22, 54, " F10 ");
}

// Reads the current page from the index and remembers each row's title and stem under its screen
// row. Entry j is record pageTop + j - 1 on row 5 + j: with pageTop 14, the third entry is record
// 16 on row 8.
void drawPage() {
  useNormal();
  {
    OpenFile index(openIndex(program().library));
    for (int j = 1; j <= list().pageEntries; ++j) {
      IndexRecord entry = decodeIndexRecord(getRecord(index.file, list().pageTop + j - 1));
      printAt(5 + j, 14, "  " + entry.title + "  ");
      rowTitles[static_cast<size_t>(5 + j)] = entry.title;
      list().rowStems[static_cast<size_t>(5 + j)] = entry.fileStem;
    }
  }
  // A short page must wipe the titles the previous page left below its own. Their remembered
  // titles and stems stay in the arrays, but moveHighlight keeps the highlight off those rows.
  for (int j = list().pageEntries + 1; j <= pageSize; ++j) printAt(5 + j, 14, std::string(54, ' '));
  showTitle(true);
}

void firstPage() {
  list().pageTop = 1;
  list().selectedRow = firstListRow;
  list().pageEntries = std::min(list().listCount, pageSize);
  drawPage();
}

void pageUp() {
  showTitle(false);
  ListState& s = list();
  if (s.pageTop == 1) {
    beep();
    s.legendMask[5] = '0';
    showTitle(true);
    return;
  }
  // pageTop starts at 1 and moves only in steps of 13 (1, 14, 27), so going back lands exactly on
  // 1, and a page with another after it is always full.
  s.pageTop -= pageSize;
  s.pageEntries = pageSize;
  s.legendMask[6] = '1';
  if (s.pageTop == 1) s.legendMask[5] = '0';
  s.selectedRow = firstListRow;
  refreshPageKeys(s.legendMask);
  drawPage();
}

void pageDown() {
  showTitle(false);
  ListState& s = list();
  // With 26 letters the second page starts at 14, and 14 + 13 = 27 is past the end, so there is no
  // third page.
  if (s.pageTop + pageSize > s.listCount) {
    beep();
    showTitle(true);
    return;
  }
  s.pageTop += pageSize;
  // Counts the letters from pageTop to the end. With 30 letters, page two has 17 left and is cut
  // to 13; page three has 4, so it is the last and its page-down key goes off. Exactly 13 left is
  // also a last page.
  s.pageEntries = s.listCount - s.pageTop + 1;
  if (s.pageEntries > pageSize) {
    s.pageEntries = pageSize;
  } else {
    s.legendMask[6] = '0';
  }
  s.selectedRow = firstListRow;
  s.legendMask[5] = '1';
  refreshPageKeys(s.legendMask);
  drawPage();
}

// Wraps within the page and never turns it. With 4 entries the rows are 6 to 9: down from 9 gives
// 10, which becomes 6, and up from 6 gives 5, which becomes 9.
void moveHighlight(int step) {
  showTitle(false);
  ListState& s = list();
  s.selectedRow += step;
  if (s.selectedRow < firstListRow) s.selectedRow = s.pageEntries + 5;
  if (s.selectedRow > s.pageEntries + 5) s.selectedRow = firstListRow;
  showTitle(true);
}

// The library holds no letters: say so, then a new letter is created under a new title.
Next createFirstLetter() {
  useHighlight();
  printAt(15, 9, noLettersMessage);
  // Half as long again as the short message pause: 9 ticks are about half of it.
  shortPause();
  pause(9);
  if (!enterNewTitle()) return Next::MainMenu;
  program().letter.clear();
  return Next::Editor;
}

}  // namespace

void tellTheirVersionOnList(const std::string& path) { theirVersionPath = path; }

Next showLetterList() {
  Program& p = program();
  for (;;) {
    setTrap(4, TrapState::On);
    p.newLetter = false;
    p.helpPage = 0;
    hideCursor();
    placeStrandedIndex(p.library);
    list().listCount = libraryLetterCount(p.library);
    list().legendMask = list().listCount > 10 ? "1101101" : "1101100";
    drawScreenFrame(p.library.screenTitle, p.library.libraryTitle, list().legendMask);
    if (list().listCount == 0) {
      theirVersionPath.clear();
      undeleteHint.clear();
      return createFirstLetter();
    }

    drawBox();
    drawHintRows();
    firstPage();
    showTheirVersionNote();
    bool hintShown = showUndeleteHint();

    bool deleted = false;
    while (!deleted) {
      Key k = waitKey();
      if (hintShown) {
        clearNoteRows();
        hintShown = false;
      }
      switch (k) {
        case keyEsc:
          return Next::MainMenu;
        case keyEnter:
        case keyF1:
          return openSelectedLetter();
        case keyUp:
          moveHighlight(-1);
          break;
        case keyDown:
          moveHighlight(+1);
          break;
        case keyPgUp:
          pageUp();
          break;
        case keyPgDn:
          pageDown();
          break;
        case keyF3:
          if (!printSelectedLetter()) {
            // The letters for an address list were shown: the list is drawn anew.
            drawScreenFrame(p.library.screenTitle, p.library.libraryTitle, list().legendMask);
            drawBox();
          }
          drawHintRows();
          firstPage();
          break;
        case keyF5:  // a new personal letter filled in from the highlighted form
          if (std::optional<Next> next = fillInSelectedLetter()) return *next;
          drawScreenFrame(p.library.screenTitle, p.library.libraryTitle, list().legendMask);
          drawBox();
          drawHintRows();
          drawPage();
          break;
        case keyF10:
        case keyDel:  // as F10: some terminals keep F10 for their own menu
          deleted = deleteSelectedLetter();
          if (!deleted) {
            useHighlight();
            drawKeyLegend(list().legendMask);
            drawHintRows();
            firstPage();
          }
          break;
        default:
          if (isExtended(k)) beep();
          break;
      }
    }
  }
}

bool deleteSelectedLetter() {
  const std::string blankRows(159, ' ');
  useHighlight();
  printAt(22, 1, blankRows);
  // The question names the letter, so that nobody deletes another one by a slip of the highlight.
  auto row = static_cast<size_t>(list().selectedRow);
  std::string title = rowTitles[row];
  title.erase(title.find_last_not_of(' ') + 1);
  const std::string question = title.empty() ? std::string("Delete this form/letter?") : "Delete \"" + title + "\"?";
  printAt(22, 40 - static_cast<int>(question.size()) / 2, question);
  printAt(23, 29, "Press Y or N and Enter.");
  char answer = 0;

  bool confirmed = false;
  for (bool asking = true; asking;) {
    locate(23, 53, 1);
    Key k = waitKey();
    if (isExtended(k)) {
      beep();
    } else if ((k >= 'a' && k <= 'z') || (k >= 'A' && k <= 'Z')) {
      answer = static_cast<char>(k);
      useHighlight();
      printAt(23, 53, std::string(1, answer));
    } else if (k == keyEsc) {
      asking = false;
    } else if (k == keyEnter) {
      if (answer == 'N' || answer == 'n') {
        asking = false;
      } else if (answer == 'Y' || answer == 'y') {
        confirmed = true;
        asking = false;
      } else {
        beep();
      }
    } else {
      beep();
    }
  }

  if (confirmed) {
    useHighlight();
    printAt(22, 1, blankRows);
    printAt(22, 35, "DELETING !!");
    // Another instance may have moved the letter since the page was drawn: it is removed by
    // the title and stem shown, wherever it stands now. A row no page has shown (the prompt
    // run on its own) has only its record number.
    std::string kept;
    if (list().rowStems[row].empty()) {
      kept = deleteLetterFiles(program().library, list().selectedRecord());
    } else {
      kept = deleteLetterFiles(program().library,
                               ListedLetter{list().selectedRecord(), rowTitles[row], list().rowStems[row]});
    }
    if (!kept.empty() && !title.empty()) undeleteHint = undeleteCommand(title);
  }
  hideCursor();
  printAt(22, 1, blankRows);
  return confirmed;
}
