// Long random key sequences typed into the editor, Ctrl+Z and Ctrl+Y among them. After every
// key the letter keeps its shape (73 characters a line, only known marks, top-of-page lines
// whole and none lost), the cursor is inside the window and off anchor marks, and the window
// shows exactly what the letter holds. Undoing a whole session gives the letter as loaded, and
// redoing it all the edited letter.
#include <random>
#include <string>
#include <vector>

#include "editor/text_ops.h"
#include "print/page_layout.h"
#include "support/editor_fixture.h"

namespace {
class EditorRandomKeysTest : public EditorTest, public ::testing::WithParamInterface<unsigned> {
 protected:
  // A letter with paragraphs, top-of-page lines and an anchor mark, `filled` lines long.
  void makeLetter(int filled) {
    const char* words[] = {"the", "letter", "of", "today", "regarding", "a", "x", "payment", "you", "sent"};
    std::mt19937 g(7);
    for (int n = 1; n <= filled; ++n) {
      if (n % 23 == 0) {
        program().letter.line(n) = topOfPageLine();
        continue;
      }
      std::string t;
      while (t.size() < 60 + g() % 13) t += std::string(words[g() % 10]) + " ";
      setLine(n, t, n % 4 == 0 ? paragraphMark : ' ');
    }
    // Placed after the filling loop, which would otherwise write over it.
    program().letter.at(3, 10) = anchorMark;
  }

  static int topOfPageCount() {
    int count = 0;
    for (const auto& l : program().letter.lines) count += isTopOfPage(l);
    return count;
  }

  // Empty when everything holds, else what went wrong.
  std::string violation(int topOfPageLines) {
    const EditorState& e = ed();
    for (int n = 1; n <= letterLines; ++n) {
      const std::string& l = line(n);
      if (l.size() != 73) return "line " + std::to_string(n) + " has " + std::to_string(l.size()) + " characters";
      char m = l[72];
      if (m != ' ' && m != paragraphMark && m != topOfPageMark) return "line " + std::to_string(n) + " has a strange mark";
      if (m == topOfPageMark && l != topOfPageLine()) return "top-of-page line " + std::to_string(n) + " damaged";
    }
    if (topOfPageCount() != topOfPageLines) return "a top-of-page line was lost or made";
    if (e.topLine < 1 || e.topLine > 135 || e.cursorRow < 3 || e.cursorRow > 18 || e.cursorColumn < 5 ||
        e.cursorColumn > 76)
      return "cursor outside the window";
    if (cursorAt() != std::to_string(e.cursorRow) + "," + std::to_string(e.cursorColumn))
      return "hardware cursor elsewhere: " + cursorAt();
    if (cursorCharacter() == anchorMark && !(e.currentLine() == 150 && e.textColumn() == 72))
      return "cursor on an anchor mark";
    // Column 4 marks the last line of a page that printing ends by itself; row 1 names the page.
    std::string page = "PAGE " + std::to_string(pageOfLetterLine(program().letter, e.currentLine()));
    if (row(1, 2, 7) != page + std::string(7 - page.size(), ' ')) return "row 1 reads " + row(1, 2, 7);
    for (int r = 3; r <= 18; ++r) {
      const int n = e.topLine + r - 3;
      const std::string& l = line(n);
      std::string shown = std::string(1, pageFullAfter(program().letter, n) ? '\xC4' : ' ') + l.substr(0, 72) + (l[72] == paragraphMark ? std::string(1, paragraphGlyph) : " ");
      if (row(r, 4, 74) != shown) return "window row " + std::to_string(r) + " differs from the letter";
    }
    std::string status = " L= " + std::to_string(e.currentLine()) + " C= " + std::to_string(e.textColumn());
    if (row(1, 65, 13) != status + std::string(13 - status.size(), ' ')) return "status reads" + row(1, 65, 13);
    std::string bottom = std::string(2, ' ') + std::string(76, ' ');
    if (e.insertMode) bottom.replace(29, 21, "I N S E R T   M O D E");
    if (row(25, 1, 78) != bottom) return "row 25 reads " + row(25);
    return "";
  }
};

Key randomKey(std::mt19937& g) {
  static const Key moves[] = {keyUp, keyDown, keyLeft, keyRight, keyDown, keyRight, keyPgUp, keyPgDn};
  if (g() % 100 < 6) return g() % 3 ? keyCtrlZ : keyCtrlY;
  int pick = static_cast<int>(g() % 100);
  if (pick < 40) return static_cast<Key>('a' + g() % 26);
  if (pick < 50) return ' ';
  if (pick < 53) return static_cast<Key>(32 + g() % 94);
  if (pick < 60) return keyEnter;
  if (pick < 66) return keyDel;
  if (pick < 72) return keyBackspace;
  if (pick < 75) return keyF7;
  if (pick < 79) return keyIns;
  return moves[g() % (pick < 98 ? 6 : 8)];
}

TEST_P(EditorRandomKeysTest, EveryKeyKeepsTheLetterAndScreenSound) {
  const unsigned seed = GetParam();
  // Odd seeds start with a nearly full letter, even ones with 90 lines left unfilled.
  makeLetter(seed % 2 ? 148 : 60);
  const int topOfPageLines = topOfPageCount();
  open();
  std::mt19937 g(seed);
  std::vector<Key> typed;
  for (int i = 0; i < 4000; ++i) {
    Key k = randomKey(g);
    typed.push_back(k);
    pressOne(k);
    std::string wrong = violation(topOfPageLines);
    if (!wrong.empty()) {
      std::string last;
      // The size is compared before subtracting because an unsigned difference would wrap when
      // fewer than 12 keys have been typed.
      for (size_t j = typed.size() > 12 ? typed.size() - 12 : 0; j < typed.size(); ++j) last += std::to_string(typed[j]) + " ";
      FAIL() << "seed " << seed << ", key " << i << ": " << wrong << " (last keys: " << last << ")";
    }
  }
}

TEST_P(EditorRandomKeysTest, UndoingEverythingGivesTheLoadedLetterAndRedoingTheEditedOne) {
  const unsigned seed = GetParam();
  makeLetter(seed % 2 ? 148 : 60);
  const LetterBuffer loaded = program().letter;
  open();
  std::mt19937 g(seed + 100);
  for (int i = 0; i < 700; ++i) pressOne(randomKey(g));
  // The edited letter: every step the session undid redone. Redoing ends where the last
  // change left the cursor, not where moves took it since.
  for (int b = beeps(); beeps() == b;) pressOne(keyCtrlY);
  pressOne(keyCtrlZ);
  pressOne(keyCtrlY);
  const LetterBuffer edited = program().letter;
  const std::string editedWindow = row(3) + row(10) + row(18), editedStatus = row(1, 65, 13);
  const EditorState at = ed();
  ASSERT_NE(edited.lines, loaded.lines);

  const int beepsBefore = beeps();
  int undone = 0;
  while (beeps() == beepsBefore) {
    pressOne(keyCtrlZ);
    ASSERT_EQ(violation(topOfPageCount()), "") << "after undo " << undone;
    ++undone;
  }
  EXPECT_GT(undone, 100);
  EXPECT_EQ(program().history.droppedSteps, 0u);
  EXPECT_EQ(program().letter.lines, loaded.lines) << "seed " << seed << " after " << undone - 1 << " undos";
  while (beeps() == beepsBefore + 1) pressOne(keyCtrlY);
  for (int n = 1; n <= letterLines; ++n) EXPECT_EQ(line(n), edited.line(n)) << "seed " << seed << " line " << n;
  EXPECT_EQ(row(3) + row(10) + row(18), editedWindow);
  EXPECT_EQ(row(1, 65, 13), editedStatus);
  EXPECT_EQ(ed().currentLine(), at.currentLine());
  EXPECT_EQ(ed().textColumn(), at.textColumn());
  EXPECT_EQ(ed().anchorLine, at.anchorLine);
}

INSTANTIATE_TEST_SUITE_P(Seeds, EditorRandomKeysTest, ::testing::Values(1u, 2u, 3u, 4u));
}  // namespace
