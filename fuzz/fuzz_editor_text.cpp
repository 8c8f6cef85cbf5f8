// Random letters edited with random key sequences through the text operations alone, each
// key guarded the way the editor guards it, and every key noted in an undo history, with
// Ctrl+Z and Ctrl+Y among the keys. After every key: every line is 73 characters, the mark
// column holds only a blank, a paragraph end or a top-of-page mark, top-of-page lines are
// whole and none is lost or made except by F3 or an undo or redo, and the layout commands lose
// no character of the text. At the end, undoing everything gives the letter as loaded (when
// the history's bounds dropped no step) and redoing everything the newest letter.
//
// Input: the letter (a byte for the number of lines, then a kind byte and, for text, up to
// 72 bytes per line up to a byte 0xFF), then the keys, two bytes each.
#include <array>
#include <string>

#include "editor/edit_history.h"
#include "editor/layout.h"
#include "editor/text_ops.h"
#include "fuzz/fuzz_support.h"

namespace {
// The cursor over the letter as the editor keeps it: a letter line and a text column.
struct Cursor {
  int line = 1;
  int column = 1;
  bool insert = false;
  int16_t anchorLine = 0;
};

char textCharacter(uint8_t b) {
  if (b % 5 == 0) return ' ';
  if (b == 1) return anchorMark;
  if (b >= 0xF0) return static_cast<char>(b);  // bytes above ASCII the letter may hold
  return static_cast<char>('a' + b % 26);
}

LetterBuffer makeLetter(FuzzBytes& in) { return fuzzLetter(in, textCharacter); }

int topOfPageCount(const LetterBuffer& letter) {
  int count = 0;
  for (const std::string& l : letter.lines) count += isTopOfPage(l);
  return count;
}

std::string textCharacters(const LetterBuffer& letter) {
  std::array<int, 256> seen{};
  for (const std::string& l : letter.lines)
    for (int c = 0; c < textColumns; ++c) ++seen[static_cast<uint8_t>(l[static_cast<size_t>(c)])];
  seen[' '] = 0;
  return std::string(reinterpret_cast<const char*>(seen.data()), sizeof seen);
}

void checkShape(const LetterBuffer& letter, int topOfPageLines, const char* after) {
  static const std::string rule = topOfPageLine();
  for (int n = 1; n <= letterLines; ++n) {
    const std::string& l = letter.line(n);
    const char mark = l.size() == static_cast<size_t>(lineLength) ? l[markColumn - 1] : 0;
    const char* broken = nullptr;
    if (l.size() != static_cast<size_t>(lineLength)) broken = "a line is not 73 characters";
    else if (mark != ' ' && mark != paragraphMark && mark != topOfPageMark) broken = "a strange mark";
    else if (mark == topOfPageMark && l != rule) broken = "a damaged top-of-page line";
    if (broken) fuzzFailure(std::string(broken) + " after " + after + " at line " + std::to_string(n));
  }
  FUZZ_CHECK(topOfPageCount(letter) == topOfPageLines, std::string("a top-of-page line lost or made after ") + after);
}

// Typing a character, in overwrite or insert mode.
void typeCharacter(LetterBuffer& L, Cursor& k, char ch) {
  const int n = k.line, c = k.column;
  if (isTopOfPage(L.line(n))) return;
  if (!k.insert) {
    if (L.at(n, c) == anchorMark) return;
    L.at(n, c) = ch;
    if (c < textColumns) {
      ++k.column;
      return;
    }
    if (n < letterLines && isBlankLine(L.line(n + 1))) carryLastWord(L, n);
    k.column = 1;
    if (n < letterLines) ++k.line;
    return;
  }
  if (L.at(n, textColumns) != ' ') {
    if (letterFull(L)) return;
    splitLineAt(L, n, c);
    L.at(n, c) = ch;
    return;
  }
  insertCharacter(L.line(n), c, ch);
  if (c < textColumns) {
    ++k.column;
    return;
  }
  if (letterFull(L) || n == letterLines) return;
  openLineBelow(L, n);
  CarriedWord w = carryLastWord(L, n);
  k.line = n + 1;
  k.column = std::min(textColumns, 1 + static_cast<int>(w.word.size()));
}

void pressEnter(LetterBuffer& L, Cursor& k) {
  const int n = k.line, c = k.column;
  if (!isTopOfPage(L.line(n))) {
    const bool split = k.insert && n < letterLines;
    if (k.insert && letterFull(L)) return;
    if (split) {
      splitParagraphAt(L, n, c);
    } else if (blankFrom(L.line(n), c)) {
      L.at(n, markColumn) = paragraphMark;
    }
  }
  k.column = 1;
  if (n < letterLines) ++k.line;
}

void deleteCharacter(LetterBuffer& L, Cursor& k) {
  std::string& l = L.line(k.line);
  if (isTopOfPage(l)) return;
  if (blankFrom(l, k.column) && l[markColumn - 1] == paragraphMark) {
    l[markColumn - 1] = ' ';
    return;
  }
  if (l[static_cast<size_t>(k.column - 1)] == anchorMark) return;
  deleteCharacterAt(l, k.column);
}

void deleteToEndOfLine(LetterBuffer& L, Cursor& k) {
  std::string& l = L.line(k.line);
  if (isTopOfPage(l)) return;
  if (k.column > 1) {
    blankToEnd(l, k.column);
    return;
  }
  deleteLine(L, k.line);
}

void toggleTopOfPage(LetterBuffer& L, Cursor& k, int& topOfPageLines) {
  std::string& l = L.line(k.line);
  if (isTopOfPage(l)) {
    l = blankLine();
    --topOfPageLines;
  } else if (blankFrom(l, 1)) {
    l = topOfPageLine();
    ++topOfPageLines;
  }
}

EditCursor editCursor(const Cursor& k) {
  return {static_cast<int16_t>(k.line), 3, static_cast<int16_t>(k.column + 4), k.anchorLine};
}

// Ctrl+Z or Ctrl+Y: the cursor goes where the step says.
bool undoOrRedo(EditHistory& h, LetterBuffer& L, Cursor& k, bool redo) {
  EditCursor c = editCursor(k);
  if (!(redo ? redoStep(h, L, c) : undoStep(h, L, c))) return false;
  k.line = c.topLine;
  k.column = c.cursorColumn - 4;
  k.anchorLine = c.anchorLine;
  FUZZ_CHECK(k.line >= 1 && k.line <= letterLines && k.column >= 1 && k.column <= textColumns,
             "a step gave back a cursor outside the letter");
  return true;
}

void tabPush(LetterBuffer& L, Cursor& k, const TabStops& stops) {
  const int stop = nextTabStop(stops, k.column);
  if (stop == 0) return;
  if (k.insert && !isTopOfPage(L.line(k.line)))
    if (pushTextAlong(L, k.line, k.column, stop - k.column, k.anchorLine) == TabPush::Refused) return;
  k.column = stop;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  LetterBuffer L = makeLetter(in);
  TabStops stops = defaultTabStops;
  for (int16_t& s : stops)
    if (in.byte() & 1) s = static_cast<int16_t>(in.number(0, 80));
  Cursor k;
  int topOfPageLines = topOfPageCount(L);
  checkShape(L, topOfPageLines, "loading");
  const LetterBuffer loaded = L;
  EditHistory history;
  startHistory(history, L);

  // Enough keys to reach every corner of a letter, few enough to keep each run short.
  for (int keys = 0; keys < 120 && !in.empty(); ++keys) {
    const uint8_t key = in.byte();
    const uint8_t arg = in.byte();
    // Enter, reformatting, justifying, centring and tab pushes only move text about.
    const bool keepsText = key % 16 == 4 || (key % 16 >= 8 && key % 16 <= 11) || key % 16 == 14;
    const std::string textBefore = keepsText ? textCharacters(L) : std::string();
    const char* name = "";
    const int undoKey = key % 16 == 15 ? arg % 4 : 0;  // 1 Ctrl+Z, 2 Ctrl+Y
    if (undoKey == 0) {
      const bool moves = key % 16 == 0 || key % 16 == 12 || key % 16 == 15;
      const bool typing = key % 16 >= 1 && key % 16 <= 3;
      beforeCommand(history, L, editCursor(k), moves ? EditKind::Move : typing ? EditKind::Typing : EditKind::Command,
                    static_cast<char>(32 + arg % 94), (arg & 0x80) != 0);
    }
    switch (key % 16) {
      case 0:
        name = "a move";
        k.line = 1 + arg * letterLines / 256;
        k.column = in.number(1, textColumns);
        break;
      case 1:
      case 2:
      case 3:
        name = "typing";
        typeCharacter(L, k, static_cast<char>(32 + arg % 94));
        break;
      case 4:
        name = "Enter";
        pressEnter(L, k);
        break;
      case 5:
        name = "Del";
        deleteCharacter(L, k);
        break;
      case 6:
        name = "Backspace";
        if (k.column > 1) {
          --k.column;
          deleteCharacter(L, k);
        }
        break;
      case 7:
        name = "F7";
        deleteToEndOfLine(L, k);
        break;
      case 8: {
        name = "reformatting";
        const int end = reformatLetter(L, k.anchorLine);
        FUZZ_CHECK(end >= 1 && end <= letterLines + 1, "reformatting ended outside the letter");
        for (int n = end + 1; n <= letterLines; ++n) FUZZ_CHECK(isBlankLine(L.line(n)), "text below the reformatted end");
        break;
      }
      case 9: {
        name = "justifying";
        const int end = reformatLetter(L, k.anchorLine);
        justifyLetter(L, end - 1);
        break;
      }
      case 10:
        name = "centring";
        centerLine(L, k.line);
        break;
      case 11:
        name = "a tab push";
        tabPush(L, k, stops);
        break;
      case 12:
        name = "Ins";
        k.insert = !k.insert;
        break;
      case 13:
        name = "F3";
        toggleTopOfPage(L, k, topOfPageLines);
        break;
      case 14: {
        name = "justifying a line";
        std::string l = L.line(k.line);
        if (l[markColumn - 1] == topOfPageMark) break;
        const int steps = justifyLineText(l);
        FUZZ_CHECK(steps >= 0 && steps <= justifyStepLimit, "justifying a line ran away");
        L.line(k.line) = l;
        break;
      }
      default:
        if (undoKey != 0) {
          name = undoKey == 1 ? "Ctrl+Z" : "Ctrl+Y";
          undoOrRedo(history, L, k, undoKey == 2);
          topOfPageLines = topOfPageCount(L);
          break;
        }
        name = "a move down";
        if (k.line < letterLines) ++k.line;
        break;
    }
    checkShape(L, topOfPageLines, name);
    if (keepsText) FUZZ_CHECK(textCharacters(L) == textBefore, std::string(name) + " lost or made text");
    FUZZ_CHECK(historyBytes(history) <= historyByteLimit && history.undo.size() <= historyStepLimit,
               std::string("the history passed its bounds after ") + name);
  }

  while (undoOrRedo(history, L, k, true)) {
  }
  const LetterBuffer newest = L;
  while (undoOrRedo(history, L, k, false)) checkShape(L, topOfPageCount(L), "an undo");
  if (history.droppedSteps == 0) FUZZ_CHECK(L.lines == loaded.lines, "undoing everything did not give the loaded letter");
  while (undoOrRedo(history, L, k, true)) checkShape(L, topOfPageCount(L), "a redo");
  FUZZ_CHECK(L.lines == newest.lines, "redoing everything did not give the newest letter");
  return 0;
}
