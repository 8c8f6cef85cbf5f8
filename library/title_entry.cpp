// The title entry: a new letter's title typed into a 50-character field and refused while
// another letter of the library already has it.
#include <string>

#include "app/frame.h"
#include "app/program.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "library/letter_text.h"
#include "library/stranded_index.h"
#include "platform/text/codepage.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {

constexpr int entryRow = 12;
constexpr int firstTitleColumn = 16;
constexpr std::string_view entryPrompt = "Type the name of your document and press Enter.";
constexpr std::string_view titleInUse = " TITLE ALREADY IN USE - SELECT ANOTHER ";

// Compares whole strings, so the title must already be in the form storedTitle gives. The counters
// are read first, because both the early return and the number of index records to scan depend on
// them.
bool titleUsed(const std::string& title) {
  const LibraryContext& context = program().library;
  LibraryCounters c;
  {
    OpenFile counters(openCounters());
    c = readCounters(counters.file, context);
  }
  // A library that counts no letters is answered here, before openIndex could create an index for
  // it.
  if (c.letterCount <= 0) return false;
  // Must come before openIndex: an empty index created there would hide the titles still held in
  // FI2.LET.
  placeStrandedIndex(context);
  OpenFile index(openIndex(context));
  int listed = listedLetterCount(c, index.file);
  for (int i = 1; i <= listed; ++i)
    if (decodeIndexRecord(getRecord(index.file, i)).title == title) return true;
  return false;
}

}  // namespace

// Returns false on Esc with backedOut at -1; the letter is already cleared by then, but
// letterTitle changes only on success.
bool enterNewTitle() {
  Program& p = program();
  useNormal();
  p.letter.clear();
  p.newLetter = true;
  drawScreenFrame(p.library.screenTitle, p.library.libraryTitle, "1000100");
  useNormal();
  printAt(entryRow, firstTitleColumn - 1, "<" + std::string(titleLength, ' ') + ">");
  printAt(16, 18, entryPrompt);

  for (;;) {
    int position = 1;
    std::string title(titleLength, ' ');
    p.backedOut = 0;
    bool entered = false;
    while (!entered) {
      useNormal();
      // position runs from 1 to titleLength, so position 1 lands on column 16, just inside the
      // "<".
      locate(entryRow, position + firstTitleColumn - 1, 1);
      Key k = waitKey();
      if (k == keyEnter) {
        entered = true;
      } else if (k == keyEsc) {
        p.backedOut = -1;
        return false;
      } else if (k == keyRight || (!isExtended(k) && cp437Typeable(k))) {
        if (k != keyRight) {
          title[static_cast<size_t>(position - 1)] = static_cast<char>(k);
          print(std::string(1, static_cast<char>(k)));
        }
        // The cursor wraps: from position 50 it goes to 1, and the next key overwrites there.
        position = position == titleLength ? 1 : position + 1;
      } else if (k == keyLeft || k == keyBackspace) {
        // Backspace only moves the cursor, as Left does; the character stays in title and on
        // screen.
        position = position == 1 ? titleLength : position - 1;
      } else {
        beep();
      }
    }

    title = storedTitle(title);
    if (!titleUsed(title)) {
      p.letterTitle = title;
      return true;
    }
    useHighlight();
    locate(24, 21);
    beep();
    print(titleInUse);
    shortPause();
    useNormal();
    printAt(24, 1, std::string(78, ' '));
    // The next pass starts with a blank title, so the field is blanked to match.
    printAt(entryRow, firstTitleColumn, std::string(titleLength, ' '));
  }
}

Next newLetterFromMainMenu() {
  if (!enterNewTitle()) return Next::MainMenu;
  program().library.libraryTitle = "PERSONAL FORMS/LETTERS";
  program().letter.clear();
  return Next::Editor;
}
