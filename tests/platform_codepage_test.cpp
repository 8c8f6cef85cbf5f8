// The PC character set and colours on a terminal.
#include <gtest/gtest.h>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "platform/terminal/cell.h"
#include "platform/text/codepage.h"
#include "platform/terminal/colours.h"
#include "platform/terminal/input_charset.h"
#include "support/locales.h"

TEST(CodePage, BytesShowAsTheirPcGlyphs) {
  struct Case {
    int byte;
    char32_t glyph;
  };
  const Case cases[] = {{0, 0},        {1, 0x263A},   {13, 0x266A},  {17, 0x25C4},  {24, 0x2191},
                        {27, 0x2190},  {31, 0x25BC},  {32, ' '},     {'A', 'A'},    {126, '~'},
                        {127, 0x2302}, {128, 0x00C7}, {171, 0x00BD}, {179, 0x2502}, {186, 0x2551},
                        {196, 0x2500}, {201, 0x2554}, {205, 0x2550}, {219, 0x2588}, {224, 0x03B1},
                        {254, 0x25A0}, {255, 0x00A0}};
  for (const Case& c : cases) EXPECT_EQ(cp437Unicode[static_cast<size_t>(c.byte)], c.glyph) << c.byte;

  // No byte but 0 shows as a control character, and the glyphs are all different, so a typed
  // character leads back to exactly one byte.
  std::set<char32_t> seen;
  for (int b = 1; b < 256; ++b) {
    char32_t g = cp437Unicode[static_cast<size_t>(b)];
    EXPECT_TRUE(g >= 0x20 && g != 0x7F && !(g >= 0x80 && g < 0xA0)) << b;
    EXPECT_TRUE(seen.insert(g).second) << b;
    if (b >= 128) {
      EXPECT_EQ(cp437FromUnicode(g), b);
    }
  }
}

TEST(CodePage, WithoutUnicodeEveryByteHasAPrintableStandIn) {
  for (int b = 0; b < 256; ++b) {
    AsciiGlyph g = cp437Ascii(static_cast<uint8_t>(b));
    EXPECT_TRUE(g.ascii >= 32 && g.ascii < 127) << b;
  }
  EXPECT_EQ(cp437Ascii('x').ascii, 'x');
  EXPECT_EQ(cp437Ascii(27).ascii, '<');  // an ESC in a letter never reaches the terminal
  EXPECT_EQ(cp437Ascii(196).lineDrawing, 'q');
  EXPECT_EQ(cp437Ascii(205).lineDrawing, 'q');
  EXPECT_EQ(cp437Ascii(201).lineDrawing, 'l');
  EXPECT_EQ(cp437Ascii(188).lineDrawing, 'j');
  EXPECT_EQ(cp437Ascii(186).lineDrawing, 'x');
  EXPECT_EQ(cp437Ascii(130).ascii, 'e');
}

// What is typed: the printable characters, the tilde and 128-254; a title keeps every small
// letter that has a capital in the code page as that capital.
TEST(CodePage, TypedCharactersAndTheirCapitals) {
  for (int b = 0; b < 256; ++b)
    EXPECT_EQ(cp437Typeable(b), (b >= 32 && b <= 126) || (b >= 128 && b <= 254)) << b;
  std::string small, capitals;
  for (char32_t c : std::u32string(U"äöüéåæñç")) small += static_cast<char>(cp437FromUnicode(c));
  for (char32_t c : std::u32string(U"ÄÖÜÉÅÆÑÇ")) capitals += static_cast<char>(cp437FromUnicode(c));
  for (size_t i = 0; i < small.size(); ++i)
    EXPECT_EQ(cp437Capital(static_cast<uint8_t>(small[i])), static_cast<uint8_t>(capitals[i])) << i;
  for (int b = 'a'; b <= 'z'; ++b) EXPECT_EQ(cp437Capital(static_cast<uint8_t>(b)), b - 32);
  // Every other byte stays: capitals, small letters without a capital here (a-acute 160,
  // y-umlaut 152, sharp s 225), the Greek letters (alpha 224, sigma 229), signs.
  std::set<int> changed;
  for (int b = 0; b < 256; ++b)
    if (cp437Capital(static_cast<uint8_t>(b)) != b) changed.insert(b);
  EXPECT_EQ(changed.size(), 26u + small.size());
  for (int b : {65, 126, 128, 142, 152, 160, 225, 224, 229, 255}) EXPECT_EQ(cp437Capital(static_cast<uint8_t>(b)), b);
}

namespace {
// The input character set of a locale, with LC_CTYPE put back afterwards.
InputCharset charsetOf(const char* locale) {
  std::string before = std::setlocale(LC_CTYPE, nullptr);
  InputCharset c;
  if (std::setlocale(LC_CTYPE, locale)) c = localeInputCharset();
  std::setlocale(LC_CTYPE, before.c_str());
  return c;
}

std::string asInput(std::string_view bytes, const InputCharset& c) {
  std::string out;
  appendInput(out, bytes, c);
  return out;
}
}  // namespace

// The terminal's bytes as the locale says: UTF-8 as it is; a set of one byte a character by
// its own table; the C locale's ASCII with no character from 128.
TEST(InputCharset, BytesAreTheLocalesCharacters) {
  const std::string mixed = "a~\x1b[A\xE9\xA4\xC3\xA9\x7F";
  InputCharset utf8 = charsetOf("C.UTF-8");
  EXPECT_TRUE(utf8.utf8);
  EXPECT_EQ(asInput(mixed, utf8), mixed);

  InputCharset c = charsetOf("C");
  EXPECT_FALSE(c.utf8);
  EXPECT_EQ(asInput(mixed, c), std::string("a~\x1b[A") + "\uFFFD\uFFFD\uFFFD\uFFFD" + "\x7F");

  // ISO 8859-15: E9 is e-acute, A4 the euro sign, BD the oe ligature.
  TempLocales locales;
  std::string latin9 = locales.make("de_DE", "ISO-8859-15");
  if (latin9.empty()) GTEST_SKIP() << "localedef cannot make de_DE.ISO-8859-15 (the locales package)";
  ::setenv("LOCPATH", locales.dir.c_str(), 1);
  InputCharset l9 = charsetOf(latin9.c_str());
  ::unsetenv("LOCPATH");
  EXPECT_FALSE(l9.utf8);
  EXPECT_EQ(asInput("\xE9\xA4\xBD\x1b[A", l9), "\u00e9\u20ac\u0153\x1b[A");
}

TEST(Colours, PcColoursMapToTheTerminalsOrder) {
  const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
  for (int pc = 0; pc < 16; ++pc) EXPECT_EQ(terminalColourOf(pc), expected[pc]) << pc;

  TerminalColours sixteen = terminalColours(makeAttr(14, 9), 256);
  EXPECT_EQ(sixteen.fg, 11);
  EXPECT_EQ(sixteen.bg, 12);  // a bright background stays bright
  EXPECT_FALSE(sixteen.bold);

  TerminalColours eight = terminalColours(makeAttr(14, 9), 8);
  EXPECT_EQ(eight.fg, 3);
  EXPECT_EQ(eight.bg, 4);
  EXPECT_TRUE(eight.bold);
  EXPECT_FALSE(terminalColours(makeAttr(7, 1), 8).bold);
}
