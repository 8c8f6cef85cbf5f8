// The PC character set and colours on a terminal.
#include <gtest/gtest.h>

#include <set>

#include "platform/cell.h"
#include "platform/codepage.h"
#include "platform/colours.h"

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
