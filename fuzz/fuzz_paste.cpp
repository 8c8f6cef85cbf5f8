// Text pasted from the terminal, and random cuts and pastes, on random letters: every line
// stays 73 characters with a mark of its own kind, a refused paste changes nothing, a paste
// that fits ends inside the letter, top-of-page lines are only ever whole, and a cut pasted
// back where it came from gives back every character it took.
//
// Input: the letter (a byte for the number of lines, then a kind byte and up to 72 bytes per
// line up to a byte 0xFF; some lines blank), two places (four numbers), a place to paste at, then the pasted bytes.
#include <cstdlib>
#include <string>

#include "editor/clipboard.h"
#include "fuzz/fuzz_support.h"

namespace {
void check(bool ok) {
  if (!ok) std::abort();
}

void checkLetter(const LetterBuffer& letter) {
  for (const std::string& l : letter.lines) {
    check(l.size() == static_cast<size_t>(lineLength));
    const char mark = l[markColumn - 1];
    check(mark == ' ' || mark == paragraphMark || mark == topOfPageMark);
    if (mark == topOfPageMark) check(l == topOfPageLine());
  }
}

// Any byte but a line end or the top-of-page mark, which text does not hold.
char textCharacter(uint8_t b) { return b == '\r' || b == static_cast<uint8_t>(topOfPageMark) ? 'x' : static_cast<char>(b); }

LetterBuffer makeLetter(FuzzBytes& in) { return fuzzLetter(in, textCharacter); }

// The characters of the text that are neither blanks nor anchor marks.
size_t textCharacters(const LetterBuffer& letter) {
  size_t n = 0;
  for (const std::string& l : letter.lines)
    for (int c = 0; c < textColumns; ++c) n += l[static_cast<size_t>(c)] != ' ' && l[static_cast<size_t>(c)] != anchorMark;
  return n;
}

TextPlace place(FuzzBytes& in) { return {in.number(1, letterLines), in.number(1, textColumns)}; }
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  LetterBuffer letter = makeLetter(in);
  const TextPlace a = place(in), b = place(in), at = place(in);
  const ClippedText typed = textFromTyped(in.rest());
  (void)clippedAsUtf8(typed);

  // A cut, and the same text pasted back where it began.
  const LetterBuffer original = letter;
  const TextSpan span = spanBetween(letter, a, b);
  const ClippedText clipped = copySpan(letter, span);
  const TextPlace from = cutSpan(letter, span);
  check(from == span.from);
  checkLetter(letter);
  if (pasteText(letter, from, clipped)) {
    checkLetter(letter);
    check(textCharacters(letter) == textCharacters(original));
  }
  letter = original;

  // The terminal's paste.
  const LetterBuffer before = letter;
  const std::optional<TextPlace> end = pasteText(letter, at, typed);
  checkLetter(letter);
  if (!end) {
    check(letter.lines == before.lines);
  } else {
    check(end->line >= 1 && end->line <= letterLines && end->column >= 1 && end->column <= textColumns);
  }
  return 0;
}
