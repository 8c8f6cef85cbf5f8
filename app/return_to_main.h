#pragma once
// The two ways back to the main program: backing up from the main menu with Esc, and
// returning to its MAIN MENU with F4 (or Esc in the error box). Both write the shared state,
// make sure program disk 1 is in the program drive, and chain.
#include <string>

// What the disk prompt's row shows once the user has pressed a key.
enum class AfterDiskKey { BlankRow, ChainingNote };

[[noreturn]] void backUpToMainProgram();
[[noreturn]] void returnToMainMenu();
void checkProgramDisk(AfterDiskKey afterKey);

// Row 23's texts, 80 characters each.
std::string diskPrompt(char programDrive);
std::string chainingNote();
