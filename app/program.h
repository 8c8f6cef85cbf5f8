#pragma once
// The program's state for its whole run: configuration, the state shared with the main
// program, the chosen library, and the one letter with its editor state. Each screen reads
// and changes the parts it owns; nothing else holds a copy.
#include <array>
#include <cstdint>
#include <string>

#include "editor/clipboard.h"
#include "editor/edit_history.h"
#include "editor/letter_buffer.h"

// Record 1 of init.dat: drives, the disk-check answer and colour values (field value - 1).
struct Configuration {
  char programDiskFixed = 'N';
  char programDrive = 'A';
  char dataDrive = 'B';
  int colour[10] = {};  // colour[1] .. colour[9]; [0] unused
};

// The colour pairs every screen uses.
struct ColorScheme {
  int normalFg = 7, normalBg = 0;
  int highlightFg = 0, highlightBg = 7;
};

constexpr int frameColour = 0;
constexpr int menuTextColour = 14;
constexpr int menuBackground = 1;
constexpr int hintColour = 7;

// The four integers of srch.dat that this program interprets.
struct SharedState {
  int16_t keptValue1 = 0;
  int16_t keptValue2 = 0;
  int16_t returnLevel = 0;
  int16_t menuChoice = 1;
};

enum LibraryKind { standardLibrary = 1, personalLibrary = 2 };

// The library chosen at the main menu.
struct LibraryContext {
  std::string screenTitle = "MANAGEMENT";
  std::string libraryTitle;
  std::string indexFileName;
  std::string letterStem;
  std::string libraryDrive;  // "A:"
  int kind = personalLibrary;
};

// Where the letter list stands; printing and loading take the highlighted letter from it.
struct ListState {
  int listCount = 0;
  int pageTop = 1;
  int pageEntries = 0;
  int selectedRow = 6;
  std::string legendMask = "1101100";
  // The stems of the letters on rows 6 to 18 as the page last showed them (empty before):
  // with the titles they name the letter a deletion removes, wherever it stands by then.
  std::array<std::string, 19> rowStems;
  int selectedRecord() const { return pageTop + selectedRow - 6; }
};

struct Program {
  Configuration config;
  ColorScheme colours;
  SharedState shared;
  // returnLevel as srch.dat gave it at start-up: the way back to the main program's menu
  // sets the level to 0 in memory, and a retry from the error box must write this back.
  int16_t returnLevelAtStart = 0;
  // False until srch.dat has been read: values never read must not be written over the main
  // program's.
  bool sharedStateKnown = false;
  LibraryContext library;
  int backedOut = 0;
  int helpPage = 0;
  int helpPageCount = 0;
  std::string helpFilePath;

  LetterBuffer letter;
  // What the library holds of the letter in the editor: the letter as it was opened, or all
  // blank for a new one. Only a letter that differs from it is written to a recovery file.
  LetterBuffer storedLetter;
  std::string letterTitle = std::string(50, ' ');
  EditorState editor;
  EditHistory history;  // the editor's undo history of the letter it holds
  TabStops tabStops = defaultTabStops;
  // What Ctrl+C or Ctrl+X took last: it stays for the whole run, for any letter of either library.
  ClippedText clipboard;

  // Between loading and saving a letter.
  int letterRecord = 0;
  std::string loadedStem;
  uint64_t loadedFingerprint = 0;  // contentFingerprint of the letter file as loaded
  int lineCount = 0;
  bool newLetter = false;

  ListState list;
};

Program& program();   // the one program state
void resetProgram();  // a fresh state, as at the first start (tests)

// Colour pairs.
void useNormal();
void useHighlight();
void useReversedHighlight();
void useReversedNormal();
int frameColourOnNormal();  // frameColour, or 7 when the normal background is black too
