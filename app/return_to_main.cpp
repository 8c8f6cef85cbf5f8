#include "app/return_to_main.h"

#include "app/program.h"
#include "app/startup.h"
#include "platform/process/chain.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/record_file.h"

namespace {
// The disk that holds the main program.
constexpr char diskNumber = '1';

bool diskIsFixed() {
  char fixed = program().config.programDiskFixed;
  return fixed == 'Y' || fixed == 'y';
}

// The number of the disk now in the program drive: record 1 of its diskid file. A disk
// without one reads as a zero byte, which is never the right disk.
char diskInDrive() {
  std::string path = std::string(1, program().config.programDrive) + ":diskid";
  RecordFile file = openRecordFile(path, 1);
  std::string record;
  try {
    record = getRecord(file, 1);
  } catch (...) {
    closeRecordFile(file);
    throw;
  }
  closeRecordFile(file);
  return record.empty() ? '\0' : record[0];
}
}  // namespace

std::string diskPrompt(char programDrive) {
  return std::string(8, ' ') + "Place Program Disk #" + diskNumber + " in drive " + programDrive +
         " . . . Press any key to continue." + std::string(7, ' ');
}

std::string chainingNote() { return std::string(33, ' ') + "Chaining . . ." + std::string(33, ' '); }

void backUpToMainProgram() {
  writeSharedState();
  checkProgramDisk(AfterDiskKey::BlankRow);
  chain(std::string(1, program().config.programDrive) + ":mainhub");
}

void returnToMainMenu() {
  setTrap(4, TrapState::Off);
  // F4 may have broken in while the menu read a choice, with help still on: from here on
  // F2 is an ordinary key that answers the disk prompt.
  setTrap(2, TrapState::Off);
  useHighlight();
  hideCursor();
  printAt(25, 27, "Returning to MAIN MENU . . .");
  useNormal();
  program().shared.returnLevel = 0;
  writeSharedState();
  checkProgramDisk(AfterDiskKey::ChainingNote);
  chain("mainhub");
}

void checkProgramDisk(AfterDiskKey afterKey) {
  bool swapped = false;
  if (!diskIsFixed()) {
    while (diskInDrive() != diskNumber) {
      swapped = true;
      beep();
      useHighlight();
      hideCursor();
      printAt(23, 1, diskPrompt(program().config.programDrive));
      waitKey();
      printAt(23, 1, afterKey == AfterDiskKey::BlankRow ? std::string(78, ' ') : chainingNote());
    }
  }
  // The shared state goes onto the disk now in the drive as well.
  if (swapped) writeSharedState();
}
