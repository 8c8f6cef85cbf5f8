// The layout keys in the running editor: F1 tab, the F4 tab ruler, F3 top-of-page lines,
// F2 centring and F5/F6 reformatting, read back from the letter and the screen.
#include <string>
#include <vector>

#include "support/editor_fixture.h"

namespace {
constexpr char P = paragraphMark;
const std::string rule(72, ruleCharacter);
const std::string splitLineFull =
    "U N A B L E   T O   S P L I T   T H E   L I N E  --  L E T T E R   F U L L";

// The ruler of the stops at program start.
std::string startRuler() {
  // Stops are columns counted from 1 while the string counts from 0, so the stop at column 5
  // becomes the 'T' at index 4.
  std::string r(72, '-');
  for (int c : {5, 10, 15, 20, 30, 40, 50}) r[static_cast<size_t>(c - 1)] = 'T';
  return r;
}

class LayoutCommandsTest : public EditorTest {
 protected:
  // The rows as they stood at the first pause.
  void watchPauses(std::initializer_list<int> watched) {
    // The handler keeps its own vector because the array behind an initializer_list is gone once
    // watchPauses returns, long before a pause calls it. A non-empty atPause makes later pauses
    // return at once, so a test that wants a second capture has to clear the vectors first.
    device().onPause = [this, rows = std::vector<int>(watched)] {
      if (!atPause.empty()) return;
      for (int r : rows) {
        atPause.push_back(row(r));
        pairsAtPause.push_back(pairs(r));
      }
    };
  }
  // Text column 1 stands at screen column 5 and this slice starts at screen column 4, so the index
  // of the pointer in the string equals its ruler column: " \x18" is column 1.
  std::string pointerRow() const { return row(21, 4, 74); }
  // Filled in step, one entry per watched row in the order given. Entries are whole screen rows,
  // so index 3 is screen column 4; that is why the tests cut them with substr before comparing.
  std::vector<std::string> atPause, pairsAtPause;
};

// ---------------------------------------------------------------------------------------
// The tab ruler (F4)

TEST_F(LayoutCommandsTest, RulerShowsTheStopsThePointerAndItsOwnLegend) {
  open();
  goTo(3, 8);
  press({keyF4});
  EXPECT_EQ(row(20, 4, 74), " " + startRuler() + " ");
  EXPECT_EQ(pairs(20, 4, 74), std::string(74, 'h'));
  // The cursor was left at column 8, yet the pointer starts at column 1: the ruler does not take
  // over the text column.
  EXPECT_EQ(pointerRow(), " " + std::string(1, '\x18') + std::string(72, ' '));
  EXPECT_EQ(cell(21, 5).attr, highlight());
  EXPECT_EQ(row(22, 4, 74), std::string(74, ' '));
  const std::string legend =
      std::string(" Ins ") + " = Insert a tab   " + " Del " + " = Delete a tab  " + " F1 " + " = Confirm tab  ";
  // Five blanks, the 65 characters of the legend and four blanks fill the 74 columns. The legend
  // therefore begins at screen column 9, where the attribute check below starts.
  EXPECT_EQ(row(23, 4, 74), std::string(5, ' ') + legend + std::string(4, ' '));
  EXPECT_EQ(pairs(23, 9, 65), std::string(5, 'r') + std::string(18, 'h') + std::string(5, 'r') +
                                  std::string(17, 'h') + std::string(4, 'r') + std::string(16, 'h'));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(LayoutCommandsTest, PointerWrapsAtBothEnds) {
  open();
  // Every press in this test begins with a newly opened ruler and its pointer at column 1. Left
  // from there gives column 72, Left and Right lead back to 1, and two Rights give 3.
  press({keyF4, keyLeft});
  EXPECT_EQ(pointerRow(), std::string(72, ' ') + "\x18 ");
  press({keyF4, keyLeft, keyRight});
  EXPECT_EQ(pointerRow(), " \x18" + std::string(72, ' '));
  press({keyF4, keyRight, keyRight});
  EXPECT_EQ(pointerRow(), "   \x18" + std::string(70, ' '));
}

TEST_F(LayoutCommandsTest, OnlyTheKeysOfTheRulerActAndF1IsTheWayOut) {
  setLine(1, "text");
  open();
  goTo(1, 3);
  const int before = beeps();
  // Ins on a stop and Del off one do nothing, silently; everything else but the arrows beeps.
  press({keyF4, keyRight, keyRight, keyRight, keyRight, keyIns, keyLeft, keyDel, keyEnter, 'a',
         keyBackspace, keyF2, keyF4, keyF8, keyUp, keyDown, keyHome, keyPgDn});
  // Four Rights reach the stop at 5, where Ins is silent, and Left goes to 4, where Del is silent.
  // The ten keys from Enter to PgDn beep once each, including a second F4 while the ruler is
  // already open.
  EXPECT_EQ(beeps() - before, 10);
  EXPECT_EQ(row(20, 5, 72), startRuler());
  EXPECT_EQ(line(1), textLine("text"));
  EXPECT_EQ(ed().textColumn(), 3);
  EXPECT_EQ(program().tabStops, defaultTabStops);
}

TEST_F(LayoutCommandsTest, ConfirmedStopsComeOutAscendingAndTheLegendReturns) {
  open();
  goTo(2, 7);
  // A stop at 60, then one at 3, and the one at 10 taken away.
  std::vector<Key> script = {keyF4};
  // The pointer starts at 1, so 59 Rights reach 60, 57 Lefts go back to 3 and 7 Rights arrive at
  // 10, the stop that Del removes.
  script.insert(script.end(), 59, keyRight);
  script.push_back(keyIns);
  script.insert(script.end(), 57, keyLeft);
  script.push_back(keyIns);
  script.insert(script.end(), 7, keyRight);
  script.push_back(keyDel);
  script.push_back(keyF1);
  // The keys are put together at run time, so they are queued on the device one by one; the press
  // with no keys of its own then runs them.
  for (Key k : script) device().script.push_back(k);
  press({});
  // Stops come out in ascending order whatever order they were set in, packed to the front, with 0
  // in the entries not used.
  EXPECT_EQ(program().tabStops, (TabStops{3, 5, 15, 20, 30, 40, 50, 60, 0, 0}));
  EXPECT_EQ(row(20, 6, 8), " F1 -TAB");
  EXPECT_EQ(row(21, 6, 13), " F4 -SET TABS");
  EXPECT_EQ(row(23, 18, 28), " Ins -INSERT     Del -DELETE");
  EXPECT_EQ(cursorAt(), "4,11");
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(ed().currentLine(), 2);

  // The new stops are the ones F1 moves to.
  pressOne(keyF1);
  // From column 7 the next stop would have been 10; with that one deleted F1 goes on to 15.
  EXPECT_EQ(ed().textColumn(), 15);
}

// Esc leaves the ruler as F1 does, for terminals that keep F1 for their own help.
TEST_F(LayoutCommandsTest, EscConfirmsTheStopsAsF1Does) {
  open();
  goTo(2, 7);
  const int before = beeps();
  press({keyF4, keyRight, keyRight, keyIns, keyEsc});
  EXPECT_EQ(beeps(), before);
  EXPECT_EQ(program().tabStops, (TabStops{3, 5, 10, 15, 20, 30, 40, 50, 0, 0}));
  EXPECT_EQ(row(21, 6, 13), " F4 -SET TABS");
  EXPECT_EQ(cursorAt(), "4,11");
  EXPECT_TRUE(console().cursorVisible);
  // The editor goes on: Esc there is its own again (the leave-without-saving question).
  EXPECT_FALSE(left);
}

TEST_F(LayoutCommandsTest, AnEleventhStopIsRefusedWithTheMessage) {
  open();
  watchPauses({22});
  // Stops at 2, 3 and 4 make ten; 5 holds one already, so the next try is at 6.
  press({keyF4, keyRight, keyIns, keyRight, keyIns, keyRight, keyIns, keyRight, keyRight, keyIns});
  // An ASSERT, not an EXPECT, because the lines below read atPause[0], which does not exist if no
  // pause happened.
  ASSERT_EQ(atPause.size(), 1u);
  EXPECT_EQ(atPause[0].substr(3, 74),
            " THERE IS A TEN TAB MAXIMUM. YOU MUST ERASE ONE BEFORE INSERTING ANOTHER! ");
  EXPECT_EQ(pairsAtPause[0].substr(3, 74), std::string(74, 'h'));
  EXPECT_EQ(beeps(), 1);
  EXPECT_NEAR(device().virtualSeconds, 55 / 18.2, 0.01);
  EXPECT_EQ(row(22, 4, 74), std::string(74, ' '));
  EXPECT_EQ(pairs(22, 4, 74), std::string(74, 'h'));
  // Screen column 10 is ruler column 6, where the refused Ins was pressed: it still shows no stop.
  EXPECT_EQ(row(20, 10, 1), "-");

  press({keyF4, keyRight, keyIns, keyRight, keyIns, keyRight, keyIns, keyRight, keyRight, keyIns, keyF1});
  EXPECT_EQ(program().tabStops, (TabStops{2, 3, 4, 5, 10, 15, 20, 30, 40, 50}));
}

// ---------------------------------------------------------------------------------------
// Moving to the next stop (F1)

TEST_F(LayoutCommandsTest, F1StepsThroughTheStopsAndLeavesTextAloneInOverwriteMode) {
  setLine(1, "Some text on the line that F1 must not touch at all, in overwrite mode");
  const std::string before = line(1);
  open();
  // The last stop is listed twice because F1 at column 50 finds no stop further right and must
  // leave the cursor there.
  for (int stop : {5, 10, 15, 20, 30, 40, 50, 50}) {
    pressOne(keyF1);
    EXPECT_EQ(ed().textColumn(), stop);
  }
  EXPECT_EQ(line(1), before);

  // An all-zero table means no stops. Left moves from 50 to 49, so a jump to the former stop at 50
  // or to a column 0 would show.
  program().tabStops = TabStops{};
  pressOne(keyLeft);
  pressOne(keyF1);
  EXPECT_EQ(ed().textColumn(), 49);
}

TEST_F(LayoutCommandsTest, F1InInsertModePushesTheTextAlong) {
  setLine(1, "abcdefgh", P);
  open();
  goTo(1, 3);
  pressOne(keyIns);
  poisonScreen();
  pressOne(keyF1);
  // Moving from column 3 to the stop at 5 inserts two blanks before the "c". The paragraph mark is
  // not part of the text that shifts and stays at the line's end.
  EXPECT_EQ(line(1), textLine("ab  cdefgh", P));
  EXPECT_EQ(ed().textColumn(), 5);
  EXPECT_EQ(row(3, 5, 10), "ab  cdefgh");
  EXPECT_EQ(pairs(3, 5, 72), std::string(72, 'n'));
}

TEST_F(LayoutCommandsTest, F1InInsertModeSplitsTheLineWhenTextPassesColumn72) {
  const std::string full = std::string(60, 'a') + " bbbb cccccc";
  setLine(1, full, P);
  setLine(2, "second");
  open();
  pressOne(keyIns);
  pressOne(keyF1);
  EXPECT_EQ(line(1), textLine("    " + full.substr(0, 68), P));
  EXPECT_EQ(line(2), textLine("cccc"));
  EXPECT_EQ(line(3), textLine("second"));
  EXPECT_EQ(ed().textColumn(), 5);
  EXPECT_EQ(row(4, 5, 6), "cccc  ");
  EXPECT_EQ(row(5, 5, 6), "second");
}

TEST_F(LayoutCommandsTest, F1RefusesASplitWhenTheLetterIsFull) {
  const std::string full(72, 'z');
  setLine(1, full);
  setLine(150, "last");
  open();
  goTo(1, 2);
  pressOne(keyIns);
  watchPauses({25});
  const double start = device().virtualSeconds;
  pressOne(keyF1);
  ASSERT_EQ(atPause.size(), 1u);
  EXPECT_EQ(atPause[0].substr(2, 74), splitLineFull);
  EXPECT_EQ(pairsAtPause[0].substr(2, 74), std::string(74, 'n'));
  EXPECT_NEAR(device().virtualSeconds - start, 55 / 18.2, 0.01);
  EXPECT_EQ(beeps(), 1);
  // A refusal leaves the cursor and both lines as they were, but it also switches insert mode off,
  // so row 25 ends up blank, without the indicator.
  EXPECT_EQ(ed().textColumn(), 2);
  EXPECT_EQ(ed().insertMode, 0);
  EXPECT_EQ(row(25, 3, 76), std::string(76, ' '));
  EXPECT_EQ(line(1), textLine(full));
  EXPECT_EQ(line(2), textLine(""));
}

TEST_F(LayoutCommandsTest, F1OnATopOfPageLineOnlyMoves) {
  program().letter.line(1) = topOfPageLine();
  open();
  pressOne(keyIns);
  pressOne(keyF1);
  EXPECT_EQ(ed().textColumn(), 5);
  EXPECT_EQ(line(1), topOfPageLine());
}

// ---------------------------------------------------------------------------------------
// Top-of-page lines (F3)

TEST_F(LayoutCommandsTest, F3TurnsABlankLineIntoARuleAndBack) {
  setLine(2, "", P);  // a blank line that ends a paragraph is accepted
  open();
  goTo(2, 10);
  EXPECT_EQ(row(4, 77, 1), "\x11");
  pressOne(keyF3);
  EXPECT_EQ(line(2), topOfPageLine());
  EXPECT_EQ(row(4, 5, 72), rule);
  EXPECT_EQ(row(4, 77, 1), " ");
  EXPECT_EQ(pairs(4, 5, 72), std::string(72, 'n'));
  EXPECT_EQ(ed().textColumn(), 10);
  EXPECT_EQ(ed().currentLine(), 2);
  EXPECT_EQ(beeps(), 0);

  pressOne('x');  // typing on the rule is refused
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(line(2), topOfPageLine());

  pressOne(keyF3);
  // 72 blanks of text plus a blank in the mark's place.
  EXPECT_EQ(line(2), std::string(73, ' '));  // the old paragraph-end mark does not come back
  EXPECT_EQ(row(4, 5, 73), std::string(73, ' '));
  EXPECT_EQ(ed().textColumn(), 10);
}

TEST_F(LayoutCommandsTest, F3RefusesALineWithTextAndBringsTheInsertIndicatorBack) {
  for (int insert : {0, 1}) {
    SCOPED_TRACE(insert ? "insert mode" : "overwrite mode");
    resetConsole();
    setLine(1, std::string(39, ' ') + "x");
    open();
    if (insert) pressOne(keyIns);
    // Without clearing, the second round would still hold the rows of the first and would compare
    // those, since only the first pause into empty vectors is recorded.
    atPause.clear();
    pairsAtPause.clear();
    watchPauses({25});
    const int before = beeps();
    pressOne(keyF3);
    EXPECT_EQ(beeps() - before, 1);
    ASSERT_EQ(atPause.size(), 1u);
    EXPECT_EQ(atPause[0].substr(16, 48), "UNABLE TO FORCE TOP-OF-PAGE ON NON-BLANK LINE!!!");
    EXPECT_EQ(pairsAtPause[0].substr(16, 48), std::string(48, 'h'));
    EXPECT_EQ(line(1), textLine(std::string(39, ' ') + "x"));
    EXPECT_EQ(ed().insertMode, insert);
    if (insert) {
      // The message covered columns 17 to 64 of row 25 and with them the indicator at 30 to 50, so
      // the indicator has to be drawn again once the message goes.
      EXPECT_EQ(row(25, 1, 78), std::string(29, ' ') + "I N S E R T   M O D E" + std::string(28, ' '));
      EXPECT_EQ(pairs(25, 30, 21), std::string(21, 'r'));
    } else {
      EXPECT_EQ(row(25, 1, 78), std::string(78, ' '));
      EXPECT_EQ(pairs(25, 1, 78), std::string(78, 'n'));
    }
  }
}

// ---------------------------------------------------------------------------------------
// Centring (F2)

TEST_F(LayoutCommandsTest, F2CentresTheLineAndMarksItAndTheLineAbove) {
  setLine(4, "above");
  setLine(5, "   abcdefghij");
  open();
  goTo(5, 3);
  pressOne(keyF2);
  // The leading blanks are dropped before centring: ten characters in 72 columns leave 62 blanks,
  // 31 of them on the left. The cursor keeps its column and does not follow the text.
  EXPECT_EQ(line(5), textLine(std::string(31, ' ') + "abcdefghij", P));
  EXPECT_EQ(line(4), textLine("above", P));
  EXPECT_EQ(row(7, 5, 72), text(5));
  EXPECT_EQ(row(7, 77, 1), "\x11");
  EXPECT_EQ(row(6, 77, 1), "\x11");
  EXPECT_EQ(ed().textColumn(), 3);
  EXPECT_EQ(ed().currentLine(), 5);
}

TEST_F(LayoutCommandsTest, F2OnTheWindowsFirstRowDrawsNothingOutsideTheWindow) {
  setLine(15, "Title");
  program().letter.line(16) = topOfPageLine();
  setLine(17, "After the rule");
  open();
  pressOne(keyPgDn);  // line 15 on window row 3
  ASSERT_EQ(ed().currentLine(), 15);
  const Cell frame = cell(2, 77);
  pressOne(keyF2);
  EXPECT_EQ(line(14).back(), P);
  EXPECT_EQ(cell(2, 77), frame);
  EXPECT_EQ(row(3, 77, 1), "\x11");

  // Below a top-of-page line the rule keeps its mark.
  pressOne(keyDown);
  pressOne(keyDown);
  pressOne(keyF2);
  EXPECT_EQ(line(16), topOfPageLine());
  EXPECT_EQ(row(4, 77, 1), " ");
  EXPECT_EQ(line(17).back(), P);
}

// ---------------------------------------------------------------------------------------
// Reformatting (F5) and justifying (F6)

TEST_F(LayoutCommandsTest, F5AndF6RefillTheWindowAndKeepTheCursorWhereItStands) {
  const auto fill = [this] {
    setLine(1, "     The  first paragraph starts here and");
    setLine(3, "goes on over a blank line, so that its words come to more than one line");
    setLine(4, "of the letter.", P);
    setLine(8, "Next.", P);
  };
  fill();
  open();
  goTo(6, 20);
  pressOne(keyF5);
  EXPECT_EQ(ed().currentLine(), 6);
  EXPECT_EQ(cursorAt(), "8,24");
  EXPECT_EQ(row(3, 5, 72), text(1));
  // The double blank shrinks to one and the indent stays. The line is 70 characters long, and "
  // that" would make it 75, past column 72.
  EXPECT_EQ(text(1), textLine("     The first paragraph starts here and goes on over a blank line, so").substr(0, 72));
  EXPECT_EQ(line(2), textLine("that its words come to more than one line of the letter.", P));
  EXPECT_EQ(line(3), textLine("Next.", P));
  EXPECT_EQ(row(5, 5, 5), "Next.");
  EXPECT_EQ(row(4, 77, 1), "\x11");
  EXPECT_EQ(row(10, 5, 72), std::string(72, ' '));

  program().letter.clear();
  fill();
  pressOne(keyF6);
  EXPECT_EQ(cursorAt(), "8,24");
  EXPECT_EQ(text(1).substr(0, 9), "     The ");
  EXPECT_NE(text(1)[71], ' ');
  EXPECT_EQ(row(3, 76, 1), std::string(1, text(1)[71]));
  EXPECT_EQ(line(2), textLine("that its words come to more than one line of the letter.", P));
}
}  // namespace
