#include "app/return_to_main.h"

#include "app/flow.h"
#include "app/program.h"
#include "app/startup.h"
#include "platform/process/chain.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/record_file.h"
#include "support/fixture.h"

namespace {
using ReturnTest = PackageTest;

int16_t returnLevelOnDisk(const std::string& srch) { return getInt16(srch, 73); }
}  // namespace

TEST_F(ReturnTest, DiskPromptAndChainingNoteFillRow23) {
  std::string prompt = diskPrompt('B');
  EXPECT_EQ(prompt, "        Place Program Disk #1 in drive B . . . Press any key to continue.       ");
  EXPECT_EQ(prompt.size(), 80u);
  EXPECT_EQ(chainingNote(), std::string(33, ' ') + "Chaining . . ." + std::string(33, ' '));
}

// Esc on the menu leaves through A:mainhub with returnLevel as read; F4 through ./mainhub
// with 0 and its message.
TEST_F(ReturnTest, EscKeepsTheReturnLevelAndF4ClearsIt) {
  struct Way {
    Key key;
    std::string mainhub;
    int returnLevel;
  };
  for (const Way& way : {Way{keyEsc, "A:mainhub", 1}, Way{keyF4, "mainhub", 0}}) {
    makePackage();
    resetConsole();
    type({'2', way.key});
    try {
      runProgram();
      ADD_FAILURE() << "the program did not chain";
    } catch (const ChainedAway& e) {
      EXPECT_EQ(e.program, hostPathOf(way.mainhub));
    }
    std::string srch = readFile("A/srch.dat");
    EXPECT_EQ(returnLevelOnDisk(srch), way.returnLevel);
    EXPECT_EQ(getInt16(srch, 75), 2);  // the typed choice
    EXPECT_EQ(beeps(), 0);             // the right disk: no prompt
    if (way.key == keyF4) {
      EXPECT_EQ(row(25, 27, 28), "Returning to MAIN MENU . . .");
      EXPECT_EQ(cell(25, 27).attr, attr(0, 3));
      EXPECT_EQ(trapState(4), TrapState::Off);
    } else {
      EXPECT_EQ(row(25), std::string(80, ' '));
    }
  }
}

// A wrong disk, a key, then the right disk: one beep, one prompt, and the shared state written
// once more onto the disk now in the drive.
TEST_F(ReturnTest, DiskPromptRepeatsUntilProgramDiskOneIsIn) {
  struct Way {
    void (*leave)();
    std::string rowAfterKey;
    int returnLevel;
  };
  for (const Way& way : {Way{returnToMainMenu, chainingNote(), 0},
                         Way{backUpToMainProgram, std::string(80, ' '), 1}}) {
    for (std::string wrongDisk : {"2", ""}) {
      makePackage();
      writeFile("A/diskid", wrongDisk);
      readConfiguration();
      readSharedState();
      resetConsole();
      device().beeps = 0;
      int prompts = 0;
      // F9 stands for the user changing the disk while the prompt waits.
      attachTrap(9, [&] {
        ++prompts;
        EXPECT_EQ(row(23), diskPrompt('A'));
        EXPECT_EQ(cell(23, 1).attr, attr(0, 3));
        EXPECT_EQ(beeps(), 1);
        writeFile("A/diskid", "1");
        writeFile("A/srch.dat", srchDatRecord(7));  // the other disk's own copy
      });
      setTrap(9, TrapState::On);
      type({keyF9, 'x'});
      EXPECT_THROW(way.leave(), ChainedAway);
      EXPECT_EQ(prompts, 1);
      EXPECT_EQ(beeps(), 1);
      EXPECT_EQ(row(23), way.rowAfterKey);
      EXPECT_EQ(returnLevelOnDisk(readFile("A/srch.dat")), way.returnLevel);
      setTrap(9, TrapState::Off);
    }
  }
}

TEST_F(ReturnTest, FixedProgramDiskIsNeverChecked) {
  PackageSettings s;
  s.programDiskFixed = 'Y';
  s.diskid = "2";
  makePackage(s);
  readConfiguration();
  readSharedState();
  EXPECT_THROW(returnToMainMenu(), ChainedAway);
  EXPECT_EQ(beeps(), 0);
  EXPECT_EQ(returnLevelOnDisk(readFile("A/srch.dat")), 0);
}

// F4 breaks in while the menu reads a choice; from then on F2 is a key like any other, so at
// the disk prompt it answers the prompt instead of opening the menu's help.
TEST_F(ReturnTest, HelpKeyAtTheDiskPromptOfTheReturnIsAnyKey) {
  PackageSettings s;
  s.diskid = "2";
  makePackage(s);
  type({keyF4, keyF2});
  EXPECT_THROW(runProgram(), ScriptEnded);
  EXPECT_EQ(beeps(), 2);  // the prompt was answered and shown again
  EXPECT_EQ(row(23), diskPrompt('A'));
}
