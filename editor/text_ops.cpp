#include "editor/text_ops.h"

bool letterFull(const LetterBuffer& letter) { return !isBlankLine(letter.line(letterLines)); }

void openLineBelow(LetterBuffer& letter, int line) {
  if (line >= letterLines) return;  // there is no line below the last one
  for (int i = letterLines; i > line + 1; --i) letter.line(i) = letter.line(i - 1);
  letter.line(line + 1) = blankLine();
}
