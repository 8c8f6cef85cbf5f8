#include "app/startup.h"

#include <cstdio>
#include <filesystem>
#include <string>

#include "app/flow.h"
#include "app/main_menu.h"
#include "app/program.h"
#include "app/return_to_main.h"
#include "editor/editor.h"
#include "errors/error_handler.h"
#include "library/library_screens.h"
#include "platform/process/chain.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"
#include "platform/terminal/terminal.h"

namespace {
constexpr int configurationLength = 30;
constexpr int sharedStateLength = 80;
constexpr size_t sharedIntegersAt = 69;  // keptValue1, keptValue2, returnLevel, menuChoice

std::string sharedStatePath() { return std::string(1, program().config.programDrive) + ":srch.dat"; }

void attachTraps() {
  // Traps another screen left on (F10 while printing) are off in a fresh start.
  for (int f = 1; f <= 10; ++f) setTrap(f, TrapState::Off);
  attachTrap(2, helpOverMainMenu);
  attachTrap(4, [] { returnToMainMenu(); });
  setTrap(4, TrapState::On);
}

// Start-up up to the main loop. Returns the exit status when the program ends here, or -1
// when the main loop follows.
int startUp() {
  connectFileWaits();
  resetProgram();  // as if the main program had just started us, also after a restart
  console().savedCount = 0;
  attachTraps();
  if (!fileExists("init.dat")) {
    restoreTerminal();
    std::error_code ec;
    std::string here = std::filesystem::current_path(ec).string();
    std::fprintf(stderr, "letters: no init.dat in %s: not a package directory\n", here.c_str());
    return exitNotAPackage;
  }
  readConfiguration();
  readSharedState();
  if (program().shared.returnLevel <= 0) return exitNormal;
  program().helpFilePath = std::string(1, program().config.programDrive) + ":MGMT_TUT.HLP";
  return -1;
}

[[noreturn]] void runScreens() {
  Next next = Next::MainMenu;
  for (;;) {
    switch (next) {
      case Next::MainMenu: next = mainMenuPass(); break;
      case Next::LetterList: next = showLetterList(); break;
      case Next::TitleEntry: next = newLetterFromMainMenu(); break;
      case Next::Editor: next = enterEditor(); break;
    }
  }
}
}  // namespace

void connectFileWaits() {
  setFileWaitHook([](FileWait kind) { beforeWait(kind == FileWait::Lock ? Wait::Lock : Wait::Sync); });
}

int colourFieldValue(std::string_view field) {
  size_t i = 0;
  while (i < field.size() && field[i] == ' ') ++i;
  bool negative = false;
  if (i < field.size() && (field[i] == '-' || field[i] == '+')) negative = field[i++] == '-';
  int value = 0;
  for (; i < field.size() && field[i] >= '0' && field[i] <= '9'; ++i) value = value * 10 + (field[i] - '0');
  return (negative ? -value : value) - 1;
}

void readConfiguration() {
  RecordFile file = openRecordFile("init.dat", configurationLength);
  ClosedAtScopeEnd closer{file};
  std::string record = getRecord(file, 1);
  Configuration& config = program().config;
  config.programDiskFixed = record[0];
  config.programDrive = record[1];
  config.dataDrive = record[2];
  for (int i = 1; i <= 9; ++i) {
    config.colour[i] = colourFieldValue(std::string_view(record).substr(3 + 2 * (i - 1), 2));
  }
  ColorScheme& colours = program().colours;
  colours.normalFg = config.colour[1];
  colours.normalBg = config.colour[2];
  colours.highlightFg = config.colour[5];
  colours.highlightBg = config.colour[6];
}

void readSharedState() {
  RecordFile file = openRecordFile(sharedStatePath(), sharedStateLength);
  ClosedAtScopeEnd closer{file};
  std::string record = getRecord(file, 1);
  SharedState& shared = program().shared;
  shared.keptValue1 = getInt16(record, sharedIntegersAt);
  shared.keptValue2 = getInt16(record, sharedIntegersAt + 2);
  shared.returnLevel = getInt16(record, sharedIntegersAt + 4);
  program().returnLevelAtStart = shared.returnLevel;
  shared.menuChoice = getInt16(record, sharedIntegersAt + 6);
  program().sharedStateKnown = true;
}

void writeSharedState() {
  RecordFile file = openRecordFile(sharedStatePath(), sharedStateLength);
  ClosedAtScopeEnd closer{file};
  // The main program may have changed the rest of the record since start-up: only our four
  // integers are replaced.
  std::string record = getRecord(file, 1);
  SharedState& shared = program().shared;
  if (!program().sharedStateKnown) {
    // Start-up failed before reading them: the main program's values stay as they are.
    shared.keptValue1 = getInt16(record, sharedIntegersAt);
    shared.keptValue2 = getInt16(record, sharedIntegersAt + 2);
  }
  setInt16(record, sharedIntegersAt, shared.keptValue1);
  setInt16(record, sharedIntegersAt + 2, shared.keptValue2);
  setInt16(record, sharedIntegersAt + 4, shared.returnLevel);
  setInt16(record, sharedIntegersAt + 6, shared.menuChoice);
  putRecord(file, 1, record);
}

int runProgram() {
  for (;;) {
    try {
      try {
        int status = startUp();
        if (status >= 0) return status;
        runScreens();
      } catch (const RaisedError& e) {
        handleError(e.code, e.place);
      }
    } catch (const RestartRequested&) {
      // The error box's retry: start-up again from its first step.
    }
  }
}
