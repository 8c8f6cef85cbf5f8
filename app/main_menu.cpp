/*
 * Draws the main menu, reads a digit and Enter, and turns the choice into the library context the
 * next screens work on. mainMenuPass runs the steps in order; they pass their results through the
 * program state, where readMenuChoice leaves backedOut and menuChoice, and dispatchMenuChoice
 * reads menuChoice to fill the library and name the next screen.
 */
#include "app/main_menu.h"

#include <array>
#include <string>

#include "app/frame.h"
#include "app/kept_letters_row.h"
#include "app/program.h"
#include "app/return_to_main.h"
#include "help/help.h"
#include "help/help_viewer.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {
constexpr std::array<std::string_view, 3> itemTexts{
    "1. Select Standard Form/Letter",
    "2. Select Personal Form/Letter",
    "3. Create a New Form/Letter",
};

constexpr std::string_view prompt = "Type the number of your choice and press Enter:";

// F2 opens help only while a choice is being read; leaving the menu by any way, including a
// trap handler that does not return, switches it off again.
struct HelpKeyWhileChoosing {
  HelpKeyWhileChoosing() { setTrap(2, TrapState::On); }
  ~HelpKeyWhileChoosing() { setTrap(2, TrapState::Off); }
  HelpKeyWhileChoosing(const HelpKeyWhileChoosing&) = delete;
  HelpKeyWhileChoosing& operator=(const HelpKeyWhileChoosing&) = delete;
};

void placeEchoCursor() { locate(promptRow, echoColumn, 1); }
}  // namespace

// n must be 1 to 3; the subscript is not checked.
std::string_view menuItemText(int n) { return itemTexts[static_cast<size_t>(n - 1)]; }

void showMainMenu() {
  drawMenuBox();
  printAt(promptRow, 15, prompt);
  drawKeptLettersRow();
  readMenuChoice();
}

void readMenuChoice() {
  Program& p = program();
  // Choice 1 is only a starting value: Enter is refused with a beep until a digit has been typed.
  p.shared.menuChoice = 1;
  p.backedOut = 0;
  bool digitTyped = false;
  HelpKeyWhileChoosing helpKey;
  for (;;) {
    placeEchoCursor();
    Key k = waitKey();
    if (isExtended(k)) {
      beep();
    } else if (k == keyEsc) {
      p.backedOut = 1;
      return;
    } else if (k == keyEnter) {
      if (digitTyped) return;
      beep();
    } else if (k >= '1' && k <= '3') {
      // The old row is repainted plain before the new one is reversed. In this order, typing the
      // same digit twice still leaves its row highlighted.
      int old = p.shared.menuChoice;
      p.shared.menuChoice = static_cast<int16_t>(k - '0');
      setColours(menuTextColour, menuBackground);
      printAt(itemRow(old), menuItemColumn, menuItemText(old));
      setColours(menuBackground, menuTextColour);
      printAt(itemRow(p.shared.menuChoice), menuItemColumn, menuItemText(p.shared.menuChoice));
      digitTyped = true;
      printAt(promptRow, echoColumn, std::string(1, static_cast<char>(k)));
    } else {
      beep();
    }
  }
}

void helpOverMainMenu() {
  showHelp();
  placeEchoCursor();
}

Next mainMenuPass() {
  Program& p = program();
  locate(keep, keep, 0, 1, 13);
  p.helpPage = 2;
  // F2 turns through every page the help file holds from the main menu's on.
  p.helpPageCount = helpPagesFrom(p.helpFilePath, p.helpPage);
  showMainMenu();
  // The dispatch below counts on this call not returning: after Esc, menuChoice may hold a digit
  // that was never confirmed.
  if (p.backedOut != 0) backUpToMainProgram();
  p.helpPage = 0;
  return dispatchMenuChoice();
}

Next dispatchMenuChoice() {
  Program& p = program();
  LibraryContext& lib = p.library;
  lib.screenTitle = "MANAGEMENT";
  if (p.shared.menuChoice == 1) {
    lib.libraryTitle = "STANDARD FORMS/LETTERS";
    lib.indexFileName = "STANDARD.LET";
    lib.letterStem = "STND";
    lib.libraryDrive = std::string(1, p.config.programDrive) + ":";
    lib.kind = standardLibrary;
    return Next::LetterList;
  }
  // Choices 2 and 3 share these settings, so a new letter belongs to the personal library; they
  // differ in title and next screen.
  lib.indexFileName = "PERSONAL.LET";
  lib.letterStem = "PERS";
  lib.libraryDrive = std::string(1, p.config.dataDrive) + ":";
  lib.kind = personalLibrary;
  if (p.shared.menuChoice == 2) {
    lib.libraryTitle = "PERSONAL FORMS/LETTERS";
    return Next::LetterList;
  }
  lib.libraryTitle = "CREATE A NEW FORM/LETTER";
  return Next::TitleEntry;
}
