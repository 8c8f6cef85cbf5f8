// What a screen draws before a wait is what the terminal shows during it: every service that
// can block starts with beforeWait(), so each message a screen draws before long work is up while that work lasts.
// Here the real screens run on the memory screen, and the screen is looked at at every wait
// (the end-to-end tests see the same messages in a real terminal).
#include <map>
#include <string>
#include <vector>

#include "app/flow.h"
#include "app/return_to_main.h"
#include "platform/process/chain.h"
#include "support/library_builder.h"

namespace {
class WaitsShowTheScreen : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"QUARTERLY REPORT", {textLine("First line"), textLine("Second line")}},
                  {"HOLIDAY ROTA", {textLine("Rota")}}});
    device().onWait = [this](Wait kind) {
      waits.push_back(kind);
      Seen& s = seen[kind];
      if (s.count++ == 0)
        for (int r = 1; r <= screenRows; ++r) s.rows.push_back(row(r));
    };
  }

  // Runs the program on the typed keys until it chains away or the keys are used up.
  void run(std::initializer_list<Key> keys) {
    type(keys);
    try {
      runProgram();
    } catch (const ScriptEnded&) {
    } catch (const ChainedAway&) {
      chained = true;
    }
  }

  // Row r of the screen as it stood at the first wait of that kind.
  std::string rowAt(Wait kind, int r, int col = 1, int count = screenColumns) {
    const Seen& s = seen[kind];
    if (s.rows.empty()) return "(no such wait)";
    return s.rows[static_cast<size_t>(r - 1)].substr(static_cast<size_t>(col - 1), static_cast<size_t>(count));
  }
  int count(Wait kind) { return seen[kind].count; }

  struct Seen {
    int count = 0;
    std::vector<std::string> rows;
  };
  std::map<Wait, Seen> seen;
  std::vector<Wait> waits;
  bool chained = false;
};
}  // namespace

TEST_F(WaitsShowTheScreen, SavingAndExitingIsUpWhileTheLockAndTheSyncsWait) {
  run({'1', keyEnter, keyEnter, 'x', keyF8});
  ASSERT_GE(count(Wait::Lock), 1);
  EXPECT_EQ(rowAt(Wait::Lock, 25, 30, 22), "  SAVING AND EXITING  ");
  ASSERT_GE(count(Wait::Sync), 1);
  EXPECT_EQ(rowAt(Wait::Sync, 25, 30, 22), "  SAVING AND EXITING  ");
  // The lock is taken before anything is written.
  std::vector<Wait> work;
  for (Wait w : waits)
    if (w != Wait::Key) work.push_back(w);
  ASSERT_FALSE(work.empty());
  EXPECT_EQ(work.front(), Wait::Lock);
}

TEST_F(WaitsShowTheScreen, DeletingIsUpWhileTheLockAndTheSyncsWait) {
  run({'1', keyEnter, keyF10, 'Y', keyEnter});
  ASSERT_GE(count(Wait::Lock), 1);
  EXPECT_EQ(rowAt(Wait::Lock, 22, 35, 11), "DELETING !!");
  EXPECT_EQ(rowAt(Wait::Sync, 22, 35, 11), "DELETING !!");
  EXPECT_EQ(listedLetters().size(), 1u);
}

TEST_F(WaitsShowTheScreen, PrintingIsUpWhileThePrinterIsOpenedAndWrittenTo) {
  run({'1', keyEnter, keyF3, keyEnter});
  ASSERT_GE(count(Wait::Printer), 1);
  EXPECT_EQ(rowAt(Wait::Printer, 23, 20, 43), "PRINTING . . . PRESS  F10  TO STOP PRINTING");
  EXPECT_NE(readFile("LPT1").find("First line"), std::string::npos);
}

TEST_F(WaitsShowTheScreen, ReturningToTheMainMenuIsUpWhenTheProgramChains) {
  run({'1', keyEnter, keyF4});
  ASSERT_TRUE(chained);
  EXPECT_EQ(count(Wait::Chain), 1);
  EXPECT_EQ(rowAt(Wait::Chain, 25, 27, 28), "Returning to MAIN MENU . . .");
}

// After the disk prompt's key, its row is blanked (Esc) or shows the chaining note (F4) before
// the program chains.
TEST_F(WaitsShowTheScreen, TheDiskPromptsRowIsBlankedOrNotesTheChainBeforeTheChain) {
  struct Way {
    Key key;
    std::string row23;
  };
  for (const Way& way : {Way{keyEsc, std::string(78, ' ')}, Way{keyF4, chainingNote()}}) {
    SCOPED_TRACE(way.key == keyEsc ? "Esc" : "F4");
    seen.clear();
    chained = false;
    resetConsole();
    writeFile("A/diskid", "2");
    // The user puts the right disk in while the prompt waits, then presses a key.
    device().onWait = [this](Wait kind) {
      if (kind == Wait::Key && row(23) == diskPrompt('A')) writeFile("A/diskid", "1");
      if (kind == Wait::Chain)
        for (int r = 1; r <= screenRows; ++r) seen[kind].rows.push_back(row(r));
    };
    run({way.key, 'x'});
    ASSERT_TRUE(chained);
    EXPECT_EQ(rowAt(Wait::Chain, 23, 1, static_cast<int>(way.row23.size())), way.row23);
  }
}

TEST_F(WaitsShowTheScreen, TheErrorBoxsWayOutShowsItsMessageBeforeTheChain) {
  std::filesystem::create_directory(dir / "LPT1");  // a printer that cannot be opened: 68
  run({'1', keyEnter, keyF3, keyEnter, keyEsc});
  ASSERT_TRUE(chained);
  EXPECT_EQ(rowAt(Wait::Chain, 25, 27, 28), "Returning to MAIN MENU . . .");
}
