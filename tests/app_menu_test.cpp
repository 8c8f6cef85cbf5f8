#include "app/main_menu.h"
#include "app/kept_letters_row.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "app/program.h"
#include "editor/recovery.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "support/fixture.h"

namespace {
using MenuTest = PackageTest;

constexpr uint8_t plainItem = makeAttr(14, 1);
constexpr uint8_t chosenItem = makeAttr(1, 14);

// Shows the menu and reads keys until the script runs out; true when the menu finished.
bool runMenu() {
  try {
    showMainMenu();
    return true;
  } catch (const ScriptEnded&) {
    // The menu asked for another key, so nothing typed so far had ended it.
    return false;
  }
}

// Passing 0 matches no item, so all three must then be plain.
void expectItemColours(int chosen) {
  for (int n = 1; n <= 3; ++n) {
    for (int c = 20; c < 20 + static_cast<int>(menuItemText(n).size()); ++c) {
      ASSERT_EQ(cellAt(itemRow(n), c).attr, n == chosen ? chosenItem : plainItem) << n << "," << c;
    }
  }
}
}  // namespace

TEST_F(MenuTest, PromptAndCursorWaitAtTheEchoColumn) {
  EXPECT_FALSE(runMenu());
  EXPECT_EQ(row(12, 15, 47), "Type the number of your choice and press Enter:");
  EXPECT_EQ(cell(12, 15).attr, attr(7, 1));
  EXPECT_EQ(console().row, 12);
  // The prompt ends at column 61; one blank follows, and the digit is echoed at 63.
  EXPECT_EQ(console().col, 63);
  EXPECT_TRUE(console().cursorVisible);
}

TEST_F(MenuTest, EnterBeforeAnyDigitBeepsAndHighlightsNothing) {
  type({keyEnter, keyEnter});
  EXPECT_FALSE(runMenu());
  // One beep for each Enter, and the menu is still waiting.
  EXPECT_EQ(beeps(), 2);
  expectItemColours(0);
  EXPECT_EQ(row(12, 63, 1), " ");
}

TEST_F(MenuTest, TypedDigitsMoveTheHighlightAndEnterConfirmsTheLast) {
  typeText("2");
  EXPECT_FALSE(runMenu());
  expectItemColours(2);
  EXPECT_EQ(row(12, 63, 1), "2");
  EXPECT_EQ(cell(12, 63).attr, chosenItem);

  // A second run on the same fixture. The last digit counts, and typing 3 twice is accepted
  // without a beep.
  type({'2', '3', '3', keyEnter});
  EXPECT_TRUE(runMenu());
  expectItemColours(3);
  EXPECT_EQ(row(12, 63, 1), "3");
  EXPECT_EQ(program().shared.menuChoice, 3);
  EXPECT_EQ(program().backedOut, 0);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(MenuTest, KeysOutsideTheMenuBeep) {
  // F2, F4, Enter, Esc and the digits 1 to 3 are left out, as they have uses of their own. The 25
  // keys must give one beep each.
  type({keyF1, keyF3, keyF5, keyF6, keyF7, keyF8, keyF9, keyF10, keyHome, keyUp, keyPgUp, keyLeft,
        keyRight, keyEnd, keyDown, keyPgDn, keyIns, keyDel, 'a', '0', '4', '9', keyBackspace, keyTab,
        '.'});
  EXPECT_FALSE(runMenu());
  EXPECT_EQ(beeps(), 25);
  expectItemColours(0);
  EXPECT_EQ(program().shared.menuChoice, 1);
}

TEST_F(MenuTest, EscBacksOutKeepingTheTypedChoice) {
  type({'2', keyEsc});
  EXPECT_TRUE(runMenu());
  EXPECT_EQ(program().backedOut, 1);
  // The 2 is stored without Enter; backedOut is what tells this way out from a confirmed choice.
  EXPECT_EQ(program().shared.menuChoice, 2);
}

TEST_F(MenuTest, HelpKeyActsOnlyWhileChoosing) {
  int helps = 0;
  attachTrap(2, [&] {
    ++helps;
    locate(1, 1, 0);  // the help window moves and hides the cursor
  });
  // Starting from Off, the handler can run only if the menu itself turns the trap on.
  setTrap(2, TrapState::Off);
  // This run leaves the menu by the exception when the keys end, the next one by Enter.
  type({'1', keyF2});
  EXPECT_FALSE(runMenu());
  EXPECT_EQ(helps, 1);
  EXPECT_EQ(beeps(), 0);
  EXPECT_EQ(trapState(2), TrapState::Off);  // off again once the menu is left, by any way

  type({'1', keyEnter});
  EXPECT_TRUE(runMenu());
  EXPECT_EQ(trapState(2), TrapState::Off);
}

TEST_F(MenuTest, AfterHelpTheMenuIsAsItWas) {
  typeText("2");
  EXPECT_FALSE(runMenu());
  // A copy, since the console is cleared and drawn anew below.
  const ScreenCells before = console().cells;

  resetConsole();
  program().helpPage = 2;
  program().helpPageCount = 1;
  program().helpFilePath = "A:MGMT_TUT.HLP";  // no such file: an empty window
  attachTrap(2, helpOverMainMenu);
  // PgDn and Esc go to the help window. Had Esc reached the menu, runMenu would return true.
  type({'2', keyF2, keyPgDn, keyEsc});
  EXPECT_FALSE(runMenu());
  EXPECT_TRUE(console().cells == before);
  EXPECT_EQ(console().row, 12);
  EXPECT_EQ(console().col, 63);
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(beeps(), 0);
}

TEST_F(MenuTest, ChoiceFillsTheLibraryContext) {
  // Two different drives show which one each library takes: the standard letters C, the personal
  // ones D.
  program().config.programDrive = 'C';
  program().config.dataDrive = 'D';
  struct Row {
    int choice;
    const char* libraryTitle;
    const char* index;
    const char* stem;
    const char* drive;
    int kind;
    Next next;
  };
  for (const Row& r : {Row{1, "STANDARD FORMS/LETTERS", "STANDARD.LET", "STND", "C:", 1, Next::LetterList},
                       Row{2, "PERSONAL FORMS/LETTERS", "PERSONAL.LET", "PERS", "D:", 2, Next::LetterList},
                       Row{3, "CREATE A NEW FORM/LETTER", "PERSONAL.LET", "PERS", "D:", 2, Next::TitleEntry},
                       Row{0, "CREATE A NEW FORM/LETTER", "PERSONAL.LET", "PERS", "D:", 2, Next::TitleEntry}}) {
    // Cleared each time, so values from the row before cannot satisfy the checks.
    program().library = LibraryContext{};
    program().shared.menuChoice = static_cast<int16_t>(r.choice);
    EXPECT_EQ(dispatchMenuChoice(), r.next) << r.choice;
    const LibraryContext& lib = program().library;
    EXPECT_EQ(lib.screenTitle, "MANAGEMENT");
    EXPECT_EQ(lib.libraryTitle, r.libraryTitle);
    EXPECT_EQ(lib.indexFileName, r.index);
    EXPECT_EQ(lib.letterStem, r.stem);
    EXPECT_EQ(lib.libraryDrive, r.drive);
    EXPECT_EQ(lib.kind, r.kind);
  }
}

// Letters kept aside for the package (recovery and conflict files) are told on row 17 in the
// hint colours with the command that brings them back; without any, or with only another
// package's in the state directory, the menu is as it always was, cell for cell.
TEST_F(MenuTest, KeptLettersAreToldOnARowOfTheirOwn) {
  auto screen = [] {
    EXPECT_FALSE(runMenu());
    return console().cells;
  };
  const ScreenCells plain = screen();
  // The program as "letters" on PATH, so that the command has the same length in every build.
  const std::string oldPath = std::getenv("PATH") ? std::getenv("PATH") : "";
  std::filesystem::create_directories(dir / "bin");
  std::filesystem::create_symlink(std::filesystem::canonical("/proc/self/exe"), dir / "bin" / "letters");
  ::setenv("PATH", (dir / "bin").c_str(), 1);
  ASSERT_EQ(recoverCommand(), "letters --recover");
  std::filesystem::create_directories(stateHome / "letters");
  writeFile("A/letters-recovered-20240101-000000.txt", "not in the package directory itself\n\n");
  std::ofstream(stateHome / "letters" / "letters-conflict-20240101-000000.txt")
      << "T\n\u27E6kept from the standard library of /another/package\u27E7\ntheirs\n";
  EXPECT_EQ(screen(), plain);

  writeFile("letters-recovered-20240101-000001.txt", "MINUTES\n\nwords\n");
  ScreenCells one = screen();
  const std::string said = "1 letter waits to be brought back: " + recoverCommand();
  const int start = 2 + (78 - static_cast<int>(said.size())) / 2;
  EXPECT_EQ(row(17, start, static_cast<int>(said.size())), said);
  for (int c = start; c < start + static_cast<int>(said.size()); ++c) EXPECT_EQ(cell(17, c).attr, attr(7, 1)) << c;
  for (int i = 0; i < screenRows * screenColumns; ++i)
    if (i / screenColumns != 16) {
      EXPECT_EQ(one[static_cast<size_t>(i)], plain[static_cast<size_t>(i)]) << i;
    }

  writeFile("letters-conflict-20240101-000002.txt", "MINUTES\n\nother words\n");
  screen();
  EXPECT_NE(row(17).find("2 letters wait to be brought back: letters --recover"), std::string::npos) << row(17);
  ::setenv("PATH", oldPath.c_str(), 1);
}

// The command on the row is shown in the characters a shell takes: a path past ASCII is drawn
// in the code page's glyphs for it, not as the bytes of its UTF-8.
TEST_F(MenuTest, TheKeptLettersRowShowsAPathInItsOwnCharacters) {
  EXPECT_FALSE(runMenu());
  drawKeptLettersNote(1, "/home/j\u00FCrgen/bin/letters --recover");
  const std::string shown = "1 letter waits to be brought back: /home/j\x81rgen/bin/letters --recover";
  const int start = 2 + (78 - static_cast<int>(shown.size())) / 2;
  EXPECT_EQ(row(17, start, static_cast<int>(shown.size())), shown);
}
