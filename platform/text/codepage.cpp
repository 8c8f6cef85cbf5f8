#include "platform/text/codepage.h"

#include <iterator>

namespace {
// Stand-ins for bytes 1-31 and 127-255 (0 and 32-126 stand for themselves).
constexpr AsciiGlyph controlGlyphs[32] = {
    {' ', 0},   {'o', 0},   {'o', 0},   {'+', 0},   {'*', '`'}, {'+', 0},   {'+', 0},   {'*', '~'},
    {'#', 0},   {'o', 0},   {'#', 0},   {'m', 0},   {'f', 0},   {'d', 0},   {'d', 0},   {'*', 0},
    {'>', '+'}, {'<', ','}, {'|', 0},   {'!', 0},   {'P', 0},   {'S', 0},   {'_', 0},   {'|', 0},
    {'^', '-'}, {'v', '.'}, {'>', '+'}, {'<', ','}, {'L', 0},   {'-', 0},   {'^', 0},   {'v', 0},
};

// Indexed by byte - 127, so the order of entries is the mapping: one left out or added shifts all
// that follow.
constexpr AsciiGlyph highGlyphs[129] = {
    {'^', 0},  // 127
    // 128-159: accented letters and currency
    {'C', 0}, {'u', 0}, {'e', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'a', 0}, {'c', 0},
    {'e', 0}, {'e', 0}, {'e', 0}, {'i', 0}, {'i', 0}, {'i', 0}, {'A', 0}, {'A', 0},
    {'E', 0}, {'a', 0}, {'A', 0}, {'o', 0}, {'o', 0}, {'o', 0}, {'u', 0}, {'u', 0},
    {'y', 0}, {'O', 0}, {'U', 0}, {'c', 0}, {'L', '}'}, {'Y', 0}, {'P', 0}, {'f', 0},
    // 160-175
    {'a', 0}, {'i', 0}, {'o', 0}, {'u', 0}, {'n', 0}, {'N', 0}, {'a', 0}, {'o', 0},
    {'?', 0}, {'-', 0}, {'-', 0}, {'%', 0}, {'%', 0}, {'!', 0}, {'<', 0}, {'>', 0},
    // 176-223: shades, lines and blocks (double lines show as single ones)
    {'#', 'a'}, {'#', 'a'}, {'#', 'a'}, {'|', 'x'}, {'+', 'u'}, {'+', 'u'}, {'+', 'u'}, {'+', 'k'},
    {'+', 'k'}, {'+', 'u'}, {'|', 'x'}, {'+', 'k'}, {'+', 'j'}, {'+', 'j'}, {'+', 'j'}, {'+', 'k'},
    {'+', 'm'}, {'+', 'v'}, {'+', 'w'}, {'+', 't'}, {'-', 'q'}, {'+', 'n'}, {'+', 't'}, {'+', 't'},
    {'+', 'm'}, {'+', 'l'}, {'+', 'v'}, {'+', 'w'}, {'+', 't'}, {'=', 'q'}, {'+', 'n'}, {'+', 'v'},
    {'+', 'v'}, {'+', 'w'}, {'+', 'w'}, {'+', 'm'}, {'+', 'm'}, {'+', 'l'}, {'+', 'l'}, {'+', 'n'},
    {'+', 'n'}, {'+', 'j'}, {'+', 'l'}, {'#', '0'}, {'#', 0},   {'#', 0},   {'#', 0},   {'#', 0},
    // 224-255: Greek letters and mathematical signs
    {'a', 0}, {'B', 0}, {'G', 0}, {'p', '{'}, {'S', 0}, {'s', 0}, {'u', 0}, {'t', 0},
    {'F', 0}, {'T', 0}, {'O', 0}, {'d', 0}, {'8', 0}, {'f', 0}, {'e', 0}, {'n', 0},
    {'=', 0}, {'+', 'g'}, {'>', 'z'}, {'<', 'y'}, {'|', 0},   {'|', 0},   {'/', 0},   {'~', 0},
    {'o', 'f'}, {'.', 0}, {'.', '~'}, {'v', 0}, {'n', 0},   {'2', 0},   {'#', 0},   {' ', 0},
};
static_assert(std::size(highGlyphs) == 129);
}  // namespace

// The second member is a VT100 line-drawing letter, or 0 where there is none. Byte 196 is entry
// 69, {'-', 'q'}: a dash in plain ASCII, or q in the line-drawing set.
AsciiGlyph cp437Ascii(uint8_t byte) {
  if (byte < 32) return controlGlyphs[byte];
  if (byte < 127) return {static_cast<char>(byte), 0};
  return highGlyphs[byte - 127];
}

// The first byte carries the length mark and the top bits, and each later byte 0x80 and six more
// bits. U+20AC takes the three-byte branch: 0xE0 | 2, 0x80 | 2 and 0x80 | 0x2C give E2 82 AC.
void appendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    // Past the first 65536 characters (emoji among them): four bytes.
    out += static_cast<char>(0xF0 | ((c >> 18) & 0x07));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Searches only the upper half, so -1 also comes back for a character found only below 128; a
// caller has to deal with plain ASCII itself. The lowest matching byte wins.
int cp437FromUnicode(char32_t c) {
  for (int b = 128; b < 256; ++b)
    if (cp437Unicode[static_cast<size_t>(b)] == c) return b;
  return -1;
}

// Works on code page bytes and not on the locale: 'a' to 'z' by arithmetic, the rest by the pairs,
// so 129 gives 154. No capital stands first in a pair, so a second call changes nothing.
uint8_t cp437Capital(uint8_t byte) {
  if (byte >= 'a' && byte <= 'z') return static_cast<uint8_t>(byte - 'a' + 'A');
  // Each small letter of the code page with its capital: the bytes are those of U+00E4 and
  // U+00C4, U+00F6 and U+00D6, and so on.
  constexpr uint8_t pairs[][2] = {{132, 142}, {148, 153}, {129, 154}, {130, 144},
                                  {134, 143}, {145, 146}, {164, 165}, {135, 128}};
  for (const auto& p : pairs)
    if (p[0] == byte) return p[1];
  // Capitals, digits and signs come back as they are, and so does a small letter that has no pair
  // above, such as 133.
  return byte;
}
