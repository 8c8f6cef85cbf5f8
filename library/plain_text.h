#pragma once
// What import makes of text written elsewhere: plain equivalents for the characters the PC
// character set lacks (curly quotes, dashes, the ellipsis, special spaces, accented letters
// the code page has no byte for), and paragraph ends for a text that marks none. Pure
// operations, no files.
#include "editor/letter_buffer.h"

// The plain characters (printable ASCII, possibly none at all) that stand for c in a letter,
// or nullptr when c has no plain equivalent. Only asked for characters the PC character set
// lacks; the table is derived from glibc's transliteration to ASCII, with "—" taken as "-"
// and the soft hyphen, zero-width characters and combining accents dropped.
const char* plainEquivalent(char32_t c);

// The plain characters (printable ASCII) that stand in a letter for the glyph the PC shows for
// byte b, 1-31 or 127 (◙ ♀ ♪ • → ← ⌂ ...): such a byte is a printer's control (a line end, a
// form feed, a carriage return), so a letter never holds it as text. (Import keeps ☺, byte 1,
// as the anchor mark the letter text form writes it as.)
const char* plainOfControlGlyph(int b);

// Sets paragraph-end marks in lines 1 to `lines` of a letter read from a plain text, where they
// end paragraphs as a reader sees them, and leaves every other line as it is:
//   - a blank line stays blank and carries a mark, so that it stays when the letter is
//     refilled, and the line before it ends its paragraph;
//   - the line before a top-of-page line ends its paragraph (the last line needs no mark);
//   - a line ends its paragraph when the first word of the next line would have fitted on it
//     within the width of the text's widest line, or of 36 columns when all are narrower (an
//     address line, a salutation, a signature, the short last line of a paragraph), or when
//     the next line starts indented;
//   - a run of full lines is one paragraph.
void markPlainParagraphs(LetterBuffer& letter, int lines);
