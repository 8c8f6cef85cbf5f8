// Esc in the editor: the warning over the legend, going back to the letter on any other key,
// and leaving on a second Esc without writing anything.
#include <filesystem>
#include <map>
#include <string>

#include "library/library_files.h"
#include "support/editor_fixture.h"

namespace {
// Snapshots from files() taken before and after a session are compared as whole maps, so a file
// that was created, removed or altered shows up as a difference. openPersonalLibrary() has to run
// before the first snapshot, because it builds the package itself.
class EditorDiscardTest : public EditorTest {
 protected:
  // Every file of the package with its bytes.
  std::map<std::string, std::string> files() const {
    std::map<std::string, std::string> all;
    for (const auto& e : std::filesystem::recursive_directory_iterator(dir)) {
      // The recursive walk yields directories too, and those have no bytes to read.
      if (e.is_regular_file()) {
        // The key is the path relative to the package, the same form readFile takes, as in
        // "B/PERS1.LET" below.
        std::string name = std::filesystem::relative(e.path(), dir).string();
        all[name] = readFile(name);
      }
    }
    return all;
  }
  void openPersonalLibrary() {
    makePackage();
    program().library = libraryContextFor(personalLibrary, program().config);
    program().newLetter = true;
    // The title is padded to 50 characters: 12 of text and 38 blanks.
    program().letterTitle = "A NEW LETTER" + std::string(38, ' ');
  }
};

TEST_F(EditorDiscardTest, WarningCoversTheLegend) {
  open({keyEsc});
  struct Piece {
    int row, col;
    std::string text;
    char pair;
  };
  // The pieces of a row join without a gap from column 4 to column 77, so a remnant of the legend
  // cannot go unnoticed. On row 21, 57 characters from column 4 lead to 61, 4 more to 65, and the
  // last 13 end at 77.
  for (const Piece& p : {Piece{20, 4, "     Any changes that have been made will not be saved! To save these    ", 'h'},
                         Piece{20, 77, " ", 'h'},
                         Piece{21, 4, "   changes press any key to return to the letter and use ", 'h'},
                         Piece{21, 61, " F8 ", 'r'},
                         Piece{21, 65, " to exit.    ", 'h'},
                         Piece{22, 4, std::string(74, ' '), 'h'},
                         Piece{23, 4, std::string(14, ' '), 'h'},
                         Piece{23, 18, " To cancel all changes and exit press ", 'h'},
                         Piece{23, 56, " Esc ", 'r'},
                         Piece{23, 61, ". ", 'h'},
                         Piece{23, 63, std::string(15, ' '), 'h'}}) {
    const int length = static_cast<int>(p.text.size());
    EXPECT_EQ(row(p.row, p.col, length), p.text) << p.row << "," << p.col;
    EXPECT_EQ(pairs(p.row, p.col, length), std::string(p.text.size(), p.pair)) << p.row << "," << p.col;
  }
  EXPECT_FALSE(left);
}

TEST_F(EditorDiscardTest, AnyOtherKeyGoesBackToTheLetterAsItWas) {
  for (Key k : {keyF8, keyDown, keyF1, Key{'x'}, keyEnter}) {
    resetConsole();
    program().letter.clear();
    setLine(1, "the letter");
    open({keyRight, keyRight});
    const ScreenCells before = console().cells;
    // The second key is used up by closing the warning: F8 does not save, x is not typed and Enter
    // does not move the cursor.
    press({keyEsc, k});
    EXPECT_FALSE(left) << k;
    EXPECT_EQ(console().cells, before) << k;  // legend, status and window as they were
    EXPECT_EQ(cursorAt(), "3,7") << k;
    EXPECT_TRUE(console().cursorVisible) << k;
    EXPECT_EQ(line(1), textLine("the letter")) << k;
    EXPECT_EQ(ed().textColumn(), 3) << k;
    EXPECT_EQ(beeps(), 0) << k;
  }
}

TEST_F(EditorDiscardTest, EscEscLeavesWithoutWritingAnyFile) {
  openPersonalLibrary();
  const auto before = files();
  // Text is typed first, so that there is a change to lose.
  open({Key{'a'}, keyEnter, keyEsc, keyEsc});
  EXPECT_TRUE(left);
  EXPECT_EQ(next, Next::LetterList);
  EXPECT_EQ(files(), before);
}

TEST_F(EditorDiscardTest, EscThenF8ReturnsAndASecondF8Saves) {
  openPersonalLibrary();
  const auto before = files();
  open({Key{'a'}, keyEsc, keyF8});
  EXPECT_FALSE(left);
  EXPECT_EQ(files(), before);
  open({Key{'a'}, keyEsc, keyF8, keyF8});
  EXPECT_TRUE(left);
  EXPECT_EQ(next, Next::LetterList);
  EXPECT_EQ(readFile("B/PERS1.LET").substr(0, 1), "a");
}
}  // namespace
