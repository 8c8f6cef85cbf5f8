// The undo history on its own: the packed letter it diffs, how commands group into steps,
// undo and redo of the letter and the cursor, and the bounds on steps and bytes.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "editor/edit_history.h"
#include "editor/layout.h"
#include "editor/text_ops.h"

namespace {
std::string textLine(std::string text, char mark = ' ') {
  text.resize(textColumns, ' ');
  return text + mark;
}

EditCursor at(int column) { return {1, 3, static_cast<int16_t>(column + 4), 0}; }

TEST(EditHistoryTest, PackedLettersUnpackToTheSameLetter) {
  struct Case {
    const char* name;
    std::function<void(LetterBuffer&)> fill;
  };
  const Case cases[] = {
      {"blank", [](LetterBuffer&) {}},
      {"marks only", [](LetterBuffer& l) { l.at(4, markColumn) = paragraphMark; l.at(150, markColumn) = paragraphMark; }},
      {"line ends, escapes and anchors in the text",
       [](LetterBuffer& l) { l.line(2) = textLine(std::string("a\nb\x7F\x7Fn\x01 ") + '\0' + "\xFF  z", paragraphMark); }},
      {"full lines and a page break",
       [](LetterBuffer& l) {
         for (int n = 1; n <= letterLines; ++n) l.line(n) = textLine(std::string(72, static_cast<char>('a' + n % 26)));
         l.line(75) = topOfPageLine();
       }},
      {"inner blank lines and trailing blanks",
       [](LetterBuffer& l) { l.line(1) = textLine("x   "); l.line(9) = textLine("   y"); }},
  };
  for (const Case& c : cases) {
    LetterBuffer letter;
    c.fill(letter);
    LetterBuffer back;
    back.line(7) = textLine("left over from before");
    unpackLetter(packLetter(letter), back);
    EXPECT_EQ(back.lines, letter.lines) << c.name;
  }
  // Blank lines below the text cost nothing, a blank line above it two bytes.
  LetterBuffer letter;
  letter.line(3) = textLine("end", paragraphMark);
  EXPECT_EQ(packLetter(letter), " \n \n\rend\n");
}

// Commands run against a letter: each entry opens a command and changes line 1 as it says.
struct Command {
  EditKind kind;
  char typed = 0;
  bool typedAhead = false;
};

size_t stepsFor(const std::vector<Command>& commands) {
  LetterBuffer letter;
  EditHistory h;
  startHistory(h, letter);
  int column = 1;
  for (const Command& c : commands) {
    beforeCommand(h, letter, at(column), c.kind, c.typed, c.typedAhead);
    if (c.kind == EditKind::Typing) letter.at(1, column++) = c.typed;
    if (c.kind == EditKind::Command) letter.at(2, 1) = letter.at(2, 1) == 'x' ? 'y' : 'x';
    if (c.kind == EditKind::Move) ++column;
  }
  closeCommand(h, letter, at(column));
  return h.undo.size();
}

std::vector<Command> typed(std::string_view text, bool ahead = false) {
  std::vector<Command> out;
  for (char ch : text) out.push_back({EditKind::Typing, ch, ahead});
  return out;
}

std::vector<Command> operator+(std::vector<Command> a, const std::vector<Command>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(EditHistoryTest, AWordOfTypingIsOneStepAndSoIsAPaste) {
  const std::vector<Command> move = {{EditKind::Move}}, command = {{EditKind::Command}};
  struct Case {
    const char* name;
    std::vector<Command> commands;
    size_t steps;
  };
  const Case cases[] = {
      {"one word", typed("hello"), 1},
      {"a word and its blanks", typed("hello  "), 1},
      {"two words typed", typed("hello world"), 2},
      {"two words pasted", typed("hello worl", true) + typed("d"), 1},
      {"typing, a move, typing", typed("ab") + move + typed("cd"), 2},
      {"typing, a command, typing", typed("ab") + command + typed("cd"), 3},
      {"commands each a step", command + command + command, 3},
      {"moves alone", move + move, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(stepsFor(c.commands), c.steps) << c.name;
}

TEST(EditHistoryTest, UndoAndRedoGiveTheLetterAndTheCursorOfEachStep) {
  LetterBuffer letter;
  for (int n = 1; n <= 100; ++n) letter.line(n) = textLine("line " + std::to_string(n));
  const LetterBuffer loaded = letter;
  EditHistory h;
  startHistory(h, letter);

  // Line 2 leaves the letter; then a word goes into line 50.
  const EditCursor top{1, 4, 5, 7}, middle{40, 12, 9, 6};
  beforeCommand(h, letter, top, EditKind::Command);
  deleteLine(letter, 2);
  const LetterBuffer lineGone = letter;
  beforeCommand(h, letter, middle, EditKind::Typing, 'w');
  letter.at(50, 5) = 'w';
  const EditCursor end{40, 12, 10, 6};
  EditCursor c = end;
  ASSERT_TRUE(undoStep(h, letter, c));
  EXPECT_EQ(letter.lines, lineGone.lines);
  EXPECT_EQ(c, middle);
  // The lines below the deleted one moved up, yet the step holds only the one line.
  EXPECT_EQ(h.undo.back().removed.size(), std::string(" line 2\n").size());
  EXPECT_EQ(h.undo.back().inserted, "");
  ASSERT_TRUE(undoStep(h, letter, c));
  EXPECT_EQ(letter.lines, loaded.lines);
  EXPECT_EQ(c, top);
  EXPECT_FALSE(undoStep(h, letter, c));

  ASSERT_TRUE(redoStep(h, letter, c));
  EXPECT_EQ(letter.lines, lineGone.lines);
  EXPECT_EQ(c, (EditCursor{40, 12, 9, 6}));  // where the next command began
  ASSERT_TRUE(redoStep(h, letter, c));
  EXPECT_EQ(letter.at(50, 5), 'w');
  EXPECT_EQ(c, end);
  EXPECT_FALSE(redoStep(h, letter, c));

  // A new change after an undo leaves nothing to redo.
  ASSERT_TRUE(undoStep(h, letter, c));
  beforeCommand(h, letter, c, EditKind::Typing, 'q');
  letter.at(1, 1) = 'q';
  EXPECT_FALSE(redoStep(h, letter, c));
  EXPECT_EQ(letter.at(1, 1), 'q');
  ASSERT_TRUE(undoStep(h, letter, c));
  EXPECT_EQ(letter.lines, lineGone.lines);
}

// Reformatting moves line ends and blanks between words that stay: the step keeps those runs,
// a small part of the letter, and still gives back every byte.
TEST(EditHistoryTest, AReformatKeepsOnlyTheRunsThatChanged) {
  LetterBuffer letter;
  const char* words[] = {"we", "thank", "you", "for", "the", "letter", "of", "today", "regarding", "payment"};
  for (int n = 1; n <= letterLines; ++n) {
    std::string t = n % 5 == 1 ? "   " : "";
    for (int w = 0; t.size() < static_cast<size_t>(40 + (n * 7) % 30); ++w) t += std::string(words[(n + w) % 10]) + (w % 4 ? " " : "  ");
    letter.line(n) = textLine(t, n % 5 == 0 ? paragraphMark : ' ');
  }
  struct Case {
    const char* name;
    std::function<void(LetterBuffer&)> change;
  };
  const Case cases[] = {
      {"F5", [](LetterBuffer& l) { int16_t anchor = 0; reformatLetter(l, anchor); }},
      {"F6", [](LetterBuffer& l) { int16_t anchor = 0; justifyLetter(l, reformatLetter(l, anchor) - 1); }},
      {"a word at each end", [](LetterBuffer& l) { l.at(1, 2) = 'X'; l.at(149, 3) = 'Y'; }},
  };
  for (const Case& c : cases) {
    LetterBuffer L = letter;
    EditHistory h;
    startHistory(h, L);
    const size_t whole = h.base.size();
    beforeCommand(h, L, at(1), EditKind::Command);
    c.change(L);
    const LetterBuffer changed = L;
    ASSERT_TRUE(closeCommand(h, L, at(1))) << c.name;
    const EditStep& s = h.undo.back();
    EXPECT_LT(s.runs.size() + s.removed.size() + s.inserted.size(), whole / 2) << c.name;
    EditCursor cursor;
    ASSERT_TRUE(undoStep(h, L, cursor));
    EXPECT_EQ(L.lines, letter.lines) << c.name;
    ASSERT_TRUE(redoStep(h, L, cursor));
    EXPECT_EQ(L.lines, changed.lines) << c.name;
  }
}

TEST(EditHistoryTest, TheOldestStepsGoPastAThousandStepsOrTheByteBound) {
  struct Case {
    const char* name;
    int steps;
    bool wholeLetter;  // each step rewrites every line
  };
  for (const Case& c : {Case{"small steps", 1100, false}, Case{"whole-letter steps", 40, true}}) {
    LetterBuffer letter;
    EditHistory h;
    startHistory(h, letter);
    std::vector<LetterBuffer> states{letter};
    for (int i = 0; i < c.steps; ++i) {
      beforeCommand(h, letter, at(1), EditKind::Command);
      const char ch = static_cast<char>('a' + i % 26);
      if (c.wholeLetter) {
        for (int n = 1; n <= letterLines; ++n) letter.line(n) = textLine(std::string(70, ch) + std::to_string(i));
      } else {
        letter.at(1 + i % 150, 1 + i % 72) = ch;
      }
      states.push_back(letter);
      EXPECT_LE(historyBytes(h), historyByteLimit) << c.name;
    }
    closeCommand(h, letter, at(1));
    EXPECT_LE(h.undo.size(), historyStepLimit) << c.name;
    EXPECT_LE(historyBytes(h), historyByteLimit) << c.name;
    EXPECT_EQ(h.undo.size() + h.droppedSteps, static_cast<size_t>(c.steps)) << c.name;
    EXPECT_GT(h.droppedSteps, 0u) << c.name;
    // Back as far as the history goes: the letter as it was after the oldest step dropped.
    EditCursor cursor;
    while (undoStep(h, letter, cursor)) {
    }
    EXPECT_EQ(letter.lines, states[h.droppedSteps].lines) << c.name;
  }
}
}  // namespace
