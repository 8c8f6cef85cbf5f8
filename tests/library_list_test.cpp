// The letter list, its paging and deletion prompt, and the title entry of a new letter.
#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/frame.h"
#include "library/letter_list.h"
#include "library/library_screens.h"
#include "platform/text/codepage.h"
#include "support/library_builder.h"

namespace {

// Drives the letter list, its deletion prompt and the entry of a new title with scripted keys,
// then checks the drawn screen, the beeps, the program state and the files. A test writes a
// numbered library, queues keys with `type`, and calls `runList`, which returns the chosen next
// screen or stops when the script ends. The program state outlives a run, so tests can inspect it
// afterwards or run the list again. Beep counts also carry over, which is why several tests set
// them to zero first.
class LetterListTest : public LibraryTest {
 protected:
  // Runs the list over the typed keys; the screen stays as the last key left it.
  Next runList() {
    // A script without a leaving key ends in ScriptEnded rather than a return, so catching it here
    // lets the test look at the list as it stood after the last key.
    try {
      return showLetterList();
    } catch (const ScriptEnded&) {
      return static_cast<Next>(-1);
    }
  }
  // Differs from the real results compared below, so a test can tell "still in the list" from a
  // chosen next screen.
  static constexpr Next stillShown = static_cast<Next>(-1);

  const std::string& mask() const { return program().list.legendMask; }
  int selectedRow() const { return program().list.selectedRow; }

  uint8_t normal() const { return attr(15, 1); }
  uint8_t reversedNormal() const { return attr(1, 15); }
  uint8_t highlight() const { return attr(0, 3); }
  uint8_t reversedHighlight() const { return attr(3, 0); }

  // Is `row` the highlighted one: its 50 title cells reversed, the blanks beside them not.
  bool highlighted(int r) const {
    // Columns 16 to 65 are the 50 title cells; one cell with another attribute is enough to fail.
    // Checking 15 and 66 as well catches a highlight bar drawn too wide.
    for (int c = 16; c <= 65; ++c)
      if (cell(r, c).attr != reversedNormal()) return false;
    return cell(r, 15).attr == normal() && cell(r, 66).attr == normal();
  }
};

TEST_F(LetterListTest, OneLetterInItsBox) {
  writeNumberedLibrary(1);
  EXPECT_EQ(runList(), stillShown);
  EXPECT_EQ(row(6, 14, 54), "  " + title50("LETTER 1") + "  ");
  EXPECT_TRUE(highlighted(6));
  for (int r = 7; r <= 18; ++r) EXPECT_EQ(row(r, 14, 54), std::string(54, ' ')) << r;
  EXPECT_EQ(row(5, 14, 54), std::string(54, ' '));

  // The box, in black on the normal background.
  const uint8_t frame = attr(0, 1);
  EXPECT_EQ(cell(4, 13), (Cell{201, frame}));
  EXPECT_EQ(cell(4, 68), (Cell{187, frame}));
  EXPECT_EQ(cell(20, 13), (Cell{200, frame}));
  EXPECT_EQ(cell(20, 68), (Cell{188, frame}));
  EXPECT_EQ(row(4, 14, 54), std::string(54, '\xCD'));
  EXPECT_EQ(row(20, 14, 54), std::string(54, '\xCD'));
  for (int r = 5; r <= 19; ++r) {
    EXPECT_EQ(cell(r, 13), (Cell{186, frame})) << r;
    EXPECT_EQ(cell(r, 68), (Cell{186, frame})) << r;
  }

  EXPECT_EQ(row(21, 21, 40), "Select a form or letter and press Enter.");
  EXPECT_EQ(cell(21, 21).attr, normal());
  EXPECT_EQ(row(22),
            "    CURSOR KEYS -SELECT FORM/LETTER    F5 -FILL IN    F10 -DELETE FORM/LETTER   ");
  for (int c = 1; c <= 80; ++c) {
    bool label = (c >= 4 && c <= 16) || (c >= 39 && c <= 42) || (c >= 54 && c <= 58);
    EXPECT_EQ(cell(22, c).attr, label ? reversedHighlight() : highlight()) << c;
  }
  EXPECT_EQ(mask(), "1101100");
  EXPECT_FALSE(console().cursorVisible);

  // Up, Down, PgUp and PgDn on a single entry: the highlight stays, the pages beep.
  type({keyUp, keyDown, keyPgUp, keyPgDn, 'x', keyF2});
  EXPECT_EQ(runList(), stillShown);
  EXPECT_TRUE(highlighted(6));
  EXPECT_EQ(beeps(), 3);  // PgUp, PgDn, F2; the character is ignored silently
}

TEST_F(LetterListTest, PageKeyLabelsOnEntry) {
  // PgDn is lit from 11 letters on, although 11 to 13 fit one page and PgDn beeps there.
  struct Case {
    int letters;
    const char* mask;
    bool pgDnPages;
  };
  for (Case c : {Case{10, "1101100", false}, Case{11, "1101101", false},
                 Case{13, "1101101", false}, Case{14, "1101101", true}}) {
    writeNumberedLibrary(c.letters);
    device().beeps = 0;
    type({keyPgDn});
    runList();
    if (c.pgDnPages) {
      // pageTop is the number of the letter on row 6, so one page down from 1 gives 1 + 13 = 14.
      EXPECT_EQ(program().list.pageTop, 14);
      EXPECT_EQ(beeps(), 0);
    } else {
      EXPECT_EQ(mask(), c.mask) << c.letters;  // a beeping PgDn changes no label
      EXPECT_EQ(program().list.pageTop, 1);
      EXPECT_EQ(beeps(), 1) << c.letters;
    }
    // With no keys the list is only drawn, which gives the entry mask for 14 letters too; the run
    // above had already paged and changed it.
    type({});
    runList();
    EXPECT_EQ(mask(), c.mask) << c.letters;
    EXPECT_EQ(cell(23, 73).attr, c.mask[6] == '1' ? reversedHighlight() : highlight());
  }
}

TEST_F(LetterListTest, ThirteenLettersWrapTheHighlight) {
  writeNumberedLibrary(13);
  type({keyUp});
  runList();
  // Up from the top row wraps to the last entry of the page: 13 letters end on row 6 + 12 = 18.
  EXPECT_EQ(selectedRow(), 18);
  EXPECT_TRUE(highlighted(18));
  EXPECT_FALSE(highlighted(6));
  EXPECT_EQ(row(18, 16, 9), "LETTER 13");
  EXPECT_EQ(row(6, 16, 8), "LETTER 1");

  // Each run starts the screen again on row 6.
  struct Case {
    std::vector<Key> keys;
    int row;
  };
  // Three times Up goes 6, 18, 17, 16; Up, Down, Down goes 6, 18, 6, 7.
  const Case cases[] = {{{keyUp, keyDown}, 6}, {{keyDown, keyDown}, 8},
                        {{keyUp, keyUp, keyUp}, 16}, {{keyUp, keyDown, keyDown}, 7}};
  for (const Case& c : cases) {
    for (Key k : c.keys) device().script.push_back(k);
    runList();
    EXPECT_EQ(selectedRow(), c.row);
    EXPECT_TRUE(highlighted(c.row));
    // Wrapping stays within the page; the arrow keys never turn it here.
    EXPECT_EQ(program().list.pageTop, 1);
  }
}

TEST_F(LetterListTest, PagingThroughTwentySevenLetters) {
  writeNumberedLibrary(27);
  type({keyPgDn});
  runList();
  // 27 letters make three pages, starting at 1, 14 and 27, the last with a single entry.
  EXPECT_EQ(program().list.pageTop, 14);
  EXPECT_EQ(row(6, 16, 9), "LETTER 14");
  EXPECT_EQ(row(18, 16, 9), "LETTER 26");
  EXPECT_EQ(mask(), "1101111");
  EXPECT_EQ(cell(23, 66).attr, reversedHighlight());

  // A new run starts on page one again, so it takes two PgDn to reach letter 27.
  type({keyPgDn, keyPgDn, keyDown, keyUp});
  device().beeps = 0;
  runList();
  EXPECT_EQ(program().list.pageTop, 27);
  EXPECT_EQ(program().list.pageEntries, 1);
  EXPECT_EQ(row(6, 16, 9), "LETTER 27");
  for (int r = 7; r <= 18; ++r) EXPECT_EQ(row(r, 14, 54), std::string(54, ' ')) << r;
  EXPECT_EQ(selectedRow(), 6);  // Up and Down on one entry
  EXPECT_EQ(mask(), "1101110");
  EXPECT_EQ(cell(23, 73).attr, highlight());
  EXPECT_EQ(beeps(), 0);

  // The page tops go 14, 27, beep, 14, 1, beep.
  type({keyPgDn, keyPgDn, keyPgDn, keyPgUp, keyPgUp, keyPgUp});
  runList();
  EXPECT_EQ(beeps(), 2);  // PgDn on the last page, PgUp on the first
  EXPECT_EQ(program().list.pageTop, 1);
  EXPECT_EQ(mask(), "1101101");
  EXPECT_EQ(cell(23, 66).attr, highlight());
  EXPECT_EQ(cell(23, 73).attr, reversedHighlight());

  // Enter opens the highlighted letter of the shown page.
  type({keyPgDn, keyDown, keyDown, keyEnter});
  // Page two starts with letter 14 on row 6; two Downs reach row 8, hence letter 14 + 2 = 16.
  EXPECT_EQ(runList(), Next::Editor);
  EXPECT_EQ(program().letterTitle, title50("LETTER 16"));
  EXPECT_EQ(program().letter.line(1), textLine("Line of letter 16"));
  EXPECT_FALSE(program().newLetter);
}

TEST_F(LetterListTest, PrintingFromPageTwoReturnsToAFullFirstPage) {
  writeNumberedLibrary(14);
  type({keyPgDn, keyF3, keyEnter});  // Enter: the printer is ready
  runList();
  EXPECT_NE(readFile("LPT1").find("Line of letter 14"), std::string::npos);
  EXPECT_EQ(program().list.pageTop, 1);
  EXPECT_EQ(row(18, 16, 9), "LETTER 13");
  EXPECT_TRUE(highlighted(6));
  EXPECT_EQ(row(22, 5, 11), "CURSOR KEYS");
  EXPECT_EQ(mask(), "1101110");
}

TEST_F(LetterListTest, EscAndF1) {
  writeNumberedLibrary(2);
  // Set beforehand so that the check below proves Esc clears it.
  program().newLetter = true;
  type({keyEsc});
  EXPECT_EQ(runList(), Next::MainMenu);
  EXPECT_FALSE(program().newLetter);
  // F1 opens the highlighted letter just as Enter does.
  type({keyDown, keyF1});
  EXPECT_EQ(runList(), Next::Editor);
  EXPECT_EQ(program().letterTitle, title50("LETTER 2"));
}

TEST_F(LetterListTest, DeletionPromptKeys) {
  struct Case {
    const char* what;
    std::vector<Key> keys;
    bool deleted;
    int beeps;
  };
  // Enter beeps until a letter has been typed, and a later letter replaces an earlier one. In the
  // third case the digit, the point and the blank beep, then Enter with no answer yet: 4 beeps
  // before "n" is accepted.
  const Case cases[] = {
      {"Enter with nothing typed", {keyEnter, keyEsc}, false, 1},
      {"y then N", {'y', 'N', keyEnter}, false, 0},
      {"digits and punctuation", {'1', '.', ' ', keyEnter, 'n', keyEnter}, false, 4},
      {"extended keys", {keyF1, keyDown, 'Y', keyEnter}, true, 2},
      {"Esc", {'y', keyEsc}, false, 0},
      {"lower-case y", {'y', keyEnter}, true, 0},
  };
  for (const Case& c : cases) {
    // Written anew for each case, since some cases delete a letter.
    writeNumberedLibrary(3);
    for (Key k : c.keys) device().script.push_back(k);
    device().beeps = 0;
    // The prompt is called without the list around it, so the selection is set by hand: row 7 of
    // the page starting at 1 is letter 2, file STND2.LET.
    program().list.pageTop = 1;
    program().list.selectedRow = 7;
    bool deleted = deleteSelectedLetter();
    EXPECT_EQ(deleted, c.deleted) << c.what;
    EXPECT_EQ(beeps(), c.beeps) << c.what;
    EXPECT_EQ(exists("A/STND2.LET"), !c.deleted) << c.what;
    // The prompt leaves its rows blank whatever the answer; the legend comes back when the list is
    // drawn again.
    EXPECT_EQ(row(22), std::string(80, ' ')) << c.what;
    EXPECT_EQ(row(23, 1, 79), std::string(79, ' ')) << c.what;
    EXPECT_FALSE(console().cursorVisible) << c.what;
  }
}

TEST_F(LetterListTest, PromptShowsTheTypedLetter) {
  writeNumberedLibrary(1);
  type({'q', 'Z'});
  try {
    deleteSelectedLetter();
  } catch (const ScriptEnded&) {
  }
  EXPECT_EQ(row(22, 28, 24), "Delete this form/letter?");
  EXPECT_EQ(row(23, 29, 25), "Press Y or N and Enter. Z");
  EXPECT_EQ(cell(23, 53).attr, highlight());
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(console().row, 23);
  EXPECT_EQ(console().col, 53);
}

TEST_F(LetterListTest, DeletingFromPageTwoReopensOnPageOne) {
  writeNumberedLibrary(15);
  // The highlighted letter on page two is number 14, so 14 of the 15 remain.
  type({keyPgDn, keyF10, 'Y', keyEnter});
  runList();
  EXPECT_EQ(program().list.listCount, 14);
  EXPECT_EQ(program().list.pageTop, 1);
  EXPECT_EQ(selectedRow(), 6);
  type({keyPgDn});
  runList();
  EXPECT_EQ(row(6, 16, 9), "LETTER 15");  // moved up into the place of 14
  EXPECT_FALSE(exists("A/STND14.LET"));
}

// Del asks as F10 does, for terminals that keep F10 for their own menu.
TEST_F(LetterListTest, DelAsksToDeleteAsF10Does) {
  writeNumberedLibrary(3);
  type({keyDown, keyDel, 'n', keyEnter});
  runList();
  EXPECT_EQ(program().list.listCount, 3);
  type({keyDown, keyDel, 'Y', keyEnter});
  runList();
  EXPECT_EQ(program().list.listCount, 2);
  EXPECT_FALSE(exists("A/STND2.LET"));
  EXPECT_EQ(beeps(), 0);
}

TEST_F(LetterListTest, CancelledDeletionRedrawsTheFirstPage) {
  writeNumberedLibrary(14);
  type({keyPgDn, keyF10, 'n', keyEnter});
  runList();
  EXPECT_EQ(program().list.pageTop, 1);
  EXPECT_EQ(row(18, 16, 9), "LETTER 13");  // a whole first page, not the one entry of page 2
  EXPECT_TRUE(highlighted(6));
  EXPECT_EQ(row(22, 5, 11), "CURSOR KEYS");
  EXPECT_EQ(row(23), std::string(legendText));
  EXPECT_EQ(mask(), "1101110");  // the labels keep what paging gave them
  EXPECT_EQ(cell(23, 66).attr, reversedHighlight());
}

TEST_F(LetterListTest, DeletingTheOnlyLetterLeadsToATitle) {
  writeNumberedLibrary(1);
  std::string message;
  device().onPause = [&] {
    // Keeps the text of the first pause only; a later pause would otherwise overwrite it.
    if (message.empty()) message = row(15, 9, 64);
  };
  type({keyF10, 'Y', keyEnter});
  typeText("new one");
  type({keyEnter});
  EXPECT_EQ(runList(), Next::Editor);
  EXPECT_EQ(message, " Since you have no letters, you must create one before editing. ");
  EXPECT_EQ(program().letterTitle, title50("NEW ONE"));
  EXPECT_TRUE(program().newLetter);
  // Pauses run on the device's virtual clock, so the total, about 1.49 seconds, can be checked
  // exactly without waiting.
  EXPECT_DOUBLE_EQ(device().virtualSeconds, 1.0 + 9 / 18.2);

  type({keyEsc});  // the empty library again, backing out of the title
  EXPECT_EQ(runList(), Next::MainMenu);
  EXPECT_EQ(program().backedOut, -1);
}

class TitleEntryTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    // Comes after the base set-up so that the personal library is the one in force when the test
    // begins.
    useLibrary(personalLibrary);
  }
  bool enter() {
    try {
      return enterNewTitle();
    } catch (const ScriptEnded&) {
      // The same result as backing out with Esc. A test that must tell the two apart checks
      // `backedOut` as well.
      return false;
    }
  }
};

TEST_F(TitleEntryTest, ScreenAndField) {
  type({});
  enter();
  // The markers stand in columns 15 and 66, around the 50 positions of the field from column 16.
  EXPECT_EQ(row(12, 15, 52), "<" + std::string(50, ' ') + ">");
  EXPECT_EQ(row(16, 18, 47), "Type the name of your document and press Enter.");
  EXPECT_EQ(program().list.legendMask, "1101100");  // the list's mask is not the entry's
  EXPECT_EQ(cell(23, 2).attr, attr(3, 0));   // Esc and F4 lit
  EXPECT_EQ(cell(23, 51).attr, attr(3, 0));
  EXPECT_EQ(cell(23, 16).attr, attr(0, 3));
  EXPECT_TRUE(console().cursorVisible);
  EXPECT_EQ(console().col, 16);
  EXPECT_TRUE(program().newLetter);
}

TEST_F(TitleEntryTest, TheFiftyFirstCharacterWrapsToTheStart) {
  // 26 letters and 24 points fill all 50 positions, so the "Z" after them overwrites the "a". The
  // stored title is in capitals, while the screen keeps the case typed.
  std::string typed = "abcdefghijklmnopqrstuvwxyz" + std::string(24, '.');
  typeText(typed + "Z");
  type({keyEnter});
  EXPECT_TRUE(enter());
  EXPECT_EQ(program().letterTitle, "ZBCDEFGHIJKLMNOPQRSTUVWXYZ" + std::string(24, '.'));
  EXPECT_EQ(row(12, 16, 3), "Zbc");  // shown as typed
}

TEST_F(TitleEntryTest, MovingNeverErases) {
  typeText("abc");
  // After "abc" the cursor is on 4. Two Backspaces take it to 2, "x" replaces "b" and moves it to
  // 3, and the three Lefts go 2, 1, 50.
  type({keyBackspace, keyBackspace, 'x', keyLeft, keyLeft, keyLeft, keyRight, '!'});
  type({keyEnter});
  EXPECT_TRUE(enter());
  // Left from position 1 wraps to 50, and Right back to 1: "!" lands on position 1.
  EXPECT_EQ(program().letterTitle, title50("!XC"));
}

TEST_F(TitleEntryTest, KeysThatBeep) {
  typeText("a~");
  // 255 is the no-break space; keyUnnamed a character the code page lacks (a euro sign).
  type({keyF2, keyDel, 127, 7, 255, keyUnnamed, keyEnter});
  EXPECT_TRUE(enter());
  EXPECT_EQ(beeps(), 6);
  EXPECT_EQ(program().letterTitle, title50("A~"));
}

// Small letters are stored as their capitals wherever the code page has one, so that a title
// differs from another in more than the case of its letters.
TEST_F(TitleEntryTest, AccentedSmallLettersAreStoredAsTheirCapitals) {
  auto cp437 = [](std::u32string_view s) {
    std::string out;
    for (char32_t c : s) out += c < 128 ? static_cast<char>(c) : static_cast<char>(cp437FromUnicode(c));
    return out;
  };
  struct Case {
    std::u32string typed, stored;
  };
  const Case cases[] = {
      {U"m\u00fcller & s\u00f6hne", U"M\u00dcLLER & S\u00d6HNE"},
      {U"\u00e4\u00f6\u00fc\u00e9\u00e5\u00e6\u00f1\u00e7", U"\u00c4\u00d6\u00dc\u00c9\u00c5\u00c6\u00d1\u00c7"},
      // No capital in the code page: a-acute, i-acute, y-umlaut, sharp s, the Greek letters.
      {U"\u00e1\u00ed\u00ff\u00df\u03b1\u03c3 \u00bd \u2592", U"\u00e1\u00ed\u00ff\u00df\u03b1\u03c3 \u00bd \u2592"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(cp437(c.stored));
    for (char ch : cp437(c.typed)) type({static_cast<uint8_t>(ch)});
    type({keyEnter});
    device().beeps = 0;
    EXPECT_TRUE(enter());
    EXPECT_EQ(beeps(), 0);
    EXPECT_EQ(program().letterTitle, title50(cp437(c.stored)));
    EXPECT_EQ(row(12, 16, static_cast<int>(c.typed.size())), cp437(c.typed));  // shown as typed
  }
  // A library holding the capitals refuses the title typed in small letters.
  writeLibrary({{cp437(U"M\u00dcLLER"), {textLine("m")}}});
  for (char ch : cp437(U"m\u00fcller")) type({static_cast<uint8_t>(ch)});
  type({keyEnter});
  typeText("other");
  type({keyEnter});
  device().beeps = 0;
  EXPECT_TRUE(enter());
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(program().letterTitle, title50("OTHER"));
}

TEST_F(TitleEntryTest, TitlesInUseAreRefused) {
  writeLibrary({{"MEMO", {textLine("m")}}, {"", {textLine("blank title")}}});
  auto before = snapshot();
  std::string shown;
  // Read during the pause, because the message is erased once it is over.
  device().onPause = [&] { shown = row(24, 21, 39) + "|" + row(12, 16, 4); };
  typeText("memo");
  type({keyEnter});
  // After a refusal typing starts at position 1 again, over the old text: " memo" covers "memo"
  // completely. The leading blank makes it a different title.
  typeText(" memo");
  type({keyEnter});
  EXPECT_TRUE(enter());
  EXPECT_EQ(shown, " TITLE ALREADY IN USE - SELECT ANOTHER |memo");
  EXPECT_EQ(cell(24, 21).attr, attr(15, 1));  // erased again
  EXPECT_EQ(row(24, 1, 78), std::string(78, ' '));
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(program().letterTitle, title50(" MEMO"));
  // Entering a title writes no file, whether it is refused or accepted.
  EXPECT_EQ(snapshot(), before);

  type({keyEnter});  // an untouched field offers 50 blanks, in use here
  device().beeps = 0;
  enter();
  EXPECT_EQ(beeps(), 1);
  EXPECT_EQ(row(12, 16, 50), std::string(50, ' '));
}

TEST_F(TitleEntryTest, EscBacksOutAndFromTheMainMenu) {
  type({'a', keyEsc});
  EXPECT_FALSE(enter());
  EXPECT_EQ(program().backedOut, -1);

  // A menu text stands in as the library title, to show that Esc leaves it alone and that only an
  // accepted title switches to the personal library.
  program().library.libraryTitle = "CREATE A NEW FORM/LETTER";
  type({keyEsc});
  EXPECT_EQ(newLetterFromMainMenu(), Next::MainMenu);
  EXPECT_EQ(program().library.libraryTitle, "CREATE A NEW FORM/LETTER");

  // Text left from an earlier letter must not turn up in the new one.
  program().letter.line(3) = textLine("old text");
  typeText("fresh");
  type({keyEnter});
  EXPECT_EQ(newLetterFromMainMenu(), Next::Editor);
  EXPECT_EQ(program().library.libraryTitle, "PERSONAL FORMS/LETTERS");
  EXPECT_EQ(program().letter.line(3), blankLine());
  EXPECT_EQ(program().letterTitle, title50("FRESH"));
  // The accepted title also resets the -1 left by backing out.
  EXPECT_EQ(program().backedOut, 0);
}

}  // namespace

// A line end the terminal pastes is no Enter: a paste answers neither the delete question nor
// the title entry, and what it typed waits for the person's own Enter or Esc.
TEST_F(LetterListTest, APasteAnswersNoQuestionOfTheList) {
  for (bool personPressesEnter : {false, true}) {
    writeNumberedLibrary(3);
    type({keyPasteStart, 'Y', '\r', keyPasteEnd});
    if (personPressesEnter) type({keyEnter});
    program().list.pageTop = 1;
    program().list.selectedRow = 7;
    bool deleted = false;
    try {
      deleted = deleteSelectedLetter();
    } catch (const ScriptEnded&) {
      EXPECT_EQ(row(23, 29, 25), "Press Y or N and Enter. Y");
    }
    EXPECT_EQ(deleted, personPressesEnter);
    EXPECT_EQ(exists("A/STND2.LET"), !personPressesEnter);
  }
}

TEST_F(TitleEntryTest, APasteNeitherEntersNorLeavesTheTitle) {
  type({keyPasteStart, 'X', '\r', keyF4, '\r', 'y', keyPasteEnd});
  EXPECT_FALSE(enter());  // the script ended still asking
  EXPECT_EQ(row(12, 16, 4), "X y ");
}
