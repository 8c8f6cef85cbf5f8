// Function-key traps: which presses reach the screen and which run their handler.
#include <vector>

#include "platform/terminal/keyboard.h"
#include "support/fixture.h"

namespace {
class TrapTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    attachTrap(4, [this] { ++runs; });
  }
  // Every key readKey() hands the screen until the script is used up.
  std::vector<Key> keysSeen() {
    std::vector<Key> seen;
    while (keyWaiting())
      if (Key k = readKey(); k != noKey) seen.push_back(k);
    return seen;
  }
  int runs = 0;
};
}  // namespace

TEST_F(TrapTest, AKeyWhoseTrapIsOnRunsTheHandlerAndNeverReachesTheScreen) {
  setTrap(4, TrapState::On);
  type({'a', keyF4, 'b'});
  EXPECT_EQ(keysSeen(), (std::vector<Key>{'a', 'b'}));
  EXPECT_EQ(runs, 1);

  setTrap(4, TrapState::Off);  // off: an ordinary extended key
  type({keyF4});
  EXPECT_EQ(keysSeen(), (std::vector<Key>{keyF4}));
  EXPECT_EQ(runs, 1);
}

TEST_F(TrapTest, APressWhileSuspendedActsWhenTheTrapIsTurnedOn) {
  setTrap(4, TrapState::Suspended);
  type({keyF4, 'x'});
  EXPECT_EQ(keysSeen(), (std::vector<Key>{'x'}));
  EXPECT_EQ(runs, 0);
  setTrap(4, TrapState::On);
  EXPECT_EQ(runs, 1);
  setTrap(4, TrapState::Off);
  setTrap(4, TrapState::On);  // delivered once only
  EXPECT_EQ(runs, 1);
}

TEST_F(TrapTest, LongWorkMeetsTrappedKeysAtItsStepBoundaries) {
  setTrap(4, TrapState::On);
  type({'z', keyF4});
  checkTraps();  // 'z' is typed: it waits for the screen
  EXPECT_EQ(runs, 0);
  checkTraps();  // F4 is typed: its handler runs now
  EXPECT_EQ(runs, 1);
  EXPECT_EQ(keysSeen(), (std::vector<Key>{'z'}));
}

TEST_F(TrapTest, AHandlerThatLeavesByThrowingLeavesTheTrapUsable) {
  struct Left {};
  attachTrap(10, [this] {
    ++runs;
    throw Left{};
  });
  setTrap(10, TrapState::On);
  type({keyF10});
  EXPECT_THROW(readKey(), Left);
  type({keyF10});
  EXPECT_THROW(readKey(), Left);
  EXPECT_EQ(runs, 2);
}

// Shift with the moves and the marks of a paste reach only a wait that takes them (the
// editor's); every other screen sees the plain moves, as on the PC, and the pasted text alone.
TEST_F(TrapTest, ShiftKeysAndPasteMarksReachOnlyAWaitThatTakesThem) {
  const std::vector<Key> keys = {keyShiftUp, keyShiftPgDn, keyPasteStart, 'x', keyPasteEnd, keyShiftEnd};
  for (Key k : keys) type({k});
  EXPECT_EQ(keysSeen(), (std::vector<Key>{keyUp, keyPgDn, 'x', keyEnd}));
  for (Key k : keys) type({k});
  EditingKeysTaken taken;
  EXPECT_EQ(keysSeen(), keys);
}

// Outside the editor's own wait a paste is text only: its line ends are one blank between two
// pieces of text, its control keys and function keys are left out (a trap's key too), and Esc,
// a person's key, closes a paste whose end mark never came.
TEST_F(TrapTest, APasteOutsideTheEditorIsTextOnly) {
  setTrap(4, TrapState::On);
  struct Case {
    const char* what;
    std::vector<Key> pasted;  // between the marks
    std::vector<Key> seen;
  } const cases[] = {
      {"line ends", {'\r', 'a', '\r', '\n', 'b', '\t', 'c', '\r'}, {'a', ' ', 'b', ' ', 'c'}},
      {"Y and Enter", {'Y', keyEnter}, {'Y'}},
      {"control and function keys", {keyBackspace, 'x', keyF4, keyF10, keyDown, 1, 'y'},
       {'x', 'y'}},
  };
  for (const Case& c : cases) {
    type({keyPasteStart});
    for (Key k : c.pasted) type({k});
    type({keyPasteEnd, keyEnter});
    std::vector<Key> expected = c.seen;
    expected.push_back(keyEnter);  // typed after the paste: the person's own
    EXPECT_EQ(keysSeen(), expected) << c.what;
  }
  type({keyPasteStart, 'q', '\r', keyEsc, keyEnter});
  EXPECT_EQ(keysSeen(), (std::vector<Key>{'q', keyEsc, keyEnter})) << "Esc closes the paste";
  EXPECT_EQ(runs, 0);

  type({keyPasteStart, keyF4, 'z', keyPasteEnd});
  checkTraps();
  checkTraps();
  EXPECT_EQ(runs, 0) << "a pasted trap key met at a step boundary";
  EXPECT_EQ(keysSeen(), (std::vector<Key>{'z'}));
}
