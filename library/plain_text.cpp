/*
 * Finds plain characters to stand for those the PC character set lacks and for the glyphs of
 * control bytes, and works out where paragraphs end in text that came without paragraph marks. The
 * two character lookups read constant tables and return pointers into them, with null for a
 * character that has no entry. The paragraph marking changes a letter in place in two passes: the
 * first takes the wrapping width from the longest line, the second compares each line with the one
 * after it. No state is kept between calls, so the functions can be called in any order.
 */
#include "library/plain_text.h"

#include <algorithm>
#include <iterator>

namespace {

// One character the PC character set lacks and the plain characters that stand for it (at
// most four). The characters are held in the entry, not pointed to, so that the table is
// constant as it lies in the program and needs no fixing up when the program is loaded.
struct PlainEquivalent {
  // The search key; the table must stay in ascending order of it.
  char32_t c;
  // Four characters and the closing zero byte, which entries such as "(TM)" and "viii" fill
  // completely. An empty string is a real entry: the character is dropped.
  char plain[5];
};

// Sorted by character. Generated from glibc's iconv transliteration to ASCII over Latin-1,
// Latin Extended-A and -B, spacing modifiers, general punctuation, currency, letter-like and
// number forms, arrows, mathematical operators and the Latin ligatures, leaving out what the
// code page holds and what iconv gives no equivalent for; the dash, the soft hyphen and the
// combining accents (U+0300-U+036F, dropped, so that "e" with a combining acute reads "e")
// as said above.
constexpr PlainEquivalent equivalents[] = {
    {0x00A0, " "}, {0x00A6, "|"}, {0x00A9, "(C)"}, {0x00AD, ""}, {0x00AE, "(R)"}, {0x00B3, "3"},
    {0x00B4, "'"}, {0x00B8, ","}, {0x00B9, "1"}, {0x00BE, "3/4"}, {0x00C0, "A"}, {0x00C1, "A"},
    {0x00C2, "A"}, {0x00C3, "A"}, {0x00C8, "E"}, {0x00CA, "E"}, {0x00CB, "E"}, {0x00CC, "I"},
    {0x00CD, "I"}, {0x00CE, "I"}, {0x00CF, "I"}, {0x00D0, "D"}, {0x00D2, "O"}, {0x00D3, "O"},
    {0x00D4, "O"}, {0x00D5, "O"}, {0x00D7, "x"}, {0x00D8, "O"}, {0x00D9, "U"}, {0x00DA, "U"},
    {0x00DB, "U"}, {0x00DD, "Y"}, {0x00DE, "TH"}, {0x00E3, "a"}, {0x00F0, "d"}, {0x00F5, "o"},
    {0x00F8, "o"}, {0x00FD, "y"}, {0x00FE, "th"}, {0x0100, "A"}, {0x0101, "a"}, {0x0102, "A"},
    {0x0103, "a"}, {0x0104, "A"}, {0x0105, "a"}, {0x0106, "C"}, {0x0107, "c"}, {0x0108, "C"},
    {0x0109, "c"}, {0x010A, "C"}, {0x010B, "c"}, {0x010C, "C"}, {0x010D, "c"}, {0x010E, "D"},
    {0x010F, "d"}, {0x0110, "D"}, {0x0111, "d"}, {0x0112, "E"}, {0x0113, "e"}, {0x0114, "E"},
    {0x0115, "e"}, {0x0116, "E"}, {0x0117, "e"}, {0x0118, "E"}, {0x0119, "e"}, {0x011A, "E"},
    {0x011B, "e"}, {0x011C, "G"}, {0x011D, "g"}, {0x011E, "G"}, {0x011F, "g"}, {0x0120, "G"},
    {0x0121, "g"}, {0x0122, "G"}, {0x0123, "g"}, {0x0124, "H"}, {0x0125, "h"}, {0x0126, "H"},
    {0x0127, "h"}, {0x0128, "I"}, {0x0129, "i"}, {0x012A, "I"}, {0x012B, "i"}, {0x012C, "I"},
    {0x012D, "i"}, {0x012E, "I"}, {0x012F, "i"}, {0x0130, "I"}, {0x0131, "i"}, {0x0132, "IJ"},
    {0x0133, "ij"}, {0x0134, "J"}, {0x0135, "j"}, {0x0136, "K"}, {0x0137, "k"}, {0x0138, "q"},
    {0x0139, "L"}, {0x013A, "l"}, {0x013B, "L"}, {0x013C, "l"}, {0x013D, "L"}, {0x013E, "l"},
    {0x013F, "L"}, {0x0140, "l"}, {0x0141, "L"}, {0x0142, "l"}, {0x0143, "N"}, {0x0144, "n"},
    {0x0145, "N"}, {0x0146, "n"}, {0x0147, "N"}, {0x0148, "n"}, {0x0149, "'n"}, {0x014A, "N"},
    {0x014B, "n"}, {0x014C, "O"}, {0x014D, "o"}, {0x014E, "O"}, {0x014F, "o"}, {0x0150, "O"},
    {0x0151, "o"}, {0x0152, "OE"}, {0x0153, "oe"}, {0x0154, "R"}, {0x0155, "r"}, {0x0156, "R"},
    {0x0157, "r"}, {0x0158, "R"}, {0x0159, "r"}, {0x015A, "S"}, {0x015B, "s"}, {0x015C, "S"},
    {0x015D, "s"}, {0x015E, "S"}, {0x015F, "s"}, {0x0160, "S"}, {0x0161, "s"}, {0x0162, "T"},
    {0x0163, "t"}, {0x0164, "T"}, {0x0165, "t"}, {0x0166, "T"}, {0x0167, "t"}, {0x0168, "U"},
    {0x0169, "u"}, {0x016A, "U"}, {0x016B, "u"}, {0x016C, "U"}, {0x016D, "u"}, {0x016E, "U"},
    {0x016F, "u"}, {0x0170, "U"}, {0x0171, "u"}, {0x0172, "U"}, {0x0173, "u"}, {0x0174, "W"},
    {0x0175, "w"}, {0x0176, "Y"}, {0x0177, "y"}, {0x0178, "Y"}, {0x0179, "Z"}, {0x017A, "z"},
    {0x017B, "Z"}, {0x017C, "z"}, {0x017D, "Z"}, {0x017E, "z"}, {0x017F, "s"}, {0x0180, "b"},
    {0x0181, "B"}, {0x0182, "B"}, {0x0183, "b"}, {0x0187, "C"}, {0x0188, "c"}, {0x0189, "D"},
    {0x018A, "D"}, {0x018B, "D"}, {0x018C, "d"}, {0x0190, "E"}, {0x0191, "F"}, {0x0193, "G"},
    {0x0195, "hv"}, {0x0196, "I"}, {0x0197, "I"}, {0x0198, "K"}, {0x0199, "k"}, {0x019A, "l"},
    {0x019D, "N"}, {0x019E, "n"}, {0x01A0, "O"}, {0x01A1, "o"}, {0x01A2, "OI"}, {0x01A3, "oi"},
    {0x01A4, "P"}, {0x01A5, "p"}, {0x01AB, "t"}, {0x01AC, "T"}, {0x01AD, "t"}, {0x01AE, "T"},
    {0x01AF, "U"}, {0x01B0, "u"}, {0x01B2, "V"}, {0x01B3, "Y"}, {0x01B4, "y"}, {0x01B5, "Z"},
    {0x01B6, "z"}, {0x01C7, "LJ"}, {0x01C8, "Lj"}, {0x01C9, "lj"}, {0x01CA, "NJ"}, {0x01CB, "Nj"},
    {0x01CC, "nj"}, {0x01CD, "A"}, {0x01CE, "a"}, {0x01CF, "I"}, {0x01D0, "i"}, {0x01D1, "O"},
    {0x01D2, "o"}, {0x01D3, "U"}, {0x01D4, "u"}, {0x01D5, "U"}, {0x01D6, "u"}, {0x01D7, "U"},
    {0x01D8, "u"}, {0x01D9, "U"}, {0x01DA, "u"}, {0x01DB, "U"}, {0x01DC, "u"}, {0x01DE, "A"},
    {0x01DF, "a"}, {0x01E0, "A"}, {0x01E1, "a"}, {0x01E2, "AE"}, {0x01E3, "ae"}, {0x01E4, "G"},
    {0x01E5, "g"}, {0x01E6, "G"}, {0x01E7, "g"}, {0x01E8, "K"}, {0x01E9, "k"}, {0x01EA, "O"},
    {0x01EB, "o"}, {0x01EC, "O"}, {0x01ED, "o"}, {0x01F0, "j"}, {0x01F1, "DZ"}, {0x01F2, "Dz"},
    {0x01F3, "dz"}, {0x01F4, "G"}, {0x01F5, "g"}, {0x01F8, "N"}, {0x01F9, "n"}, {0x01FA, "A"},
    {0x01FB, "a"}, {0x01FC, "AE"}, {0x01FD, "ae"}, {0x01FE, "O"}, {0x01FF, "o"}, {0x0200, "A"},
    {0x0201, "a"}, {0x0202, "A"}, {0x0203, "a"}, {0x0204, "E"}, {0x0205, "e"}, {0x0206, "E"},
    {0x0207, "e"}, {0x0208, "I"}, {0x0209, "i"}, {0x020A, "I"}, {0x020B, "i"}, {0x020C, "O"},
    {0x020D, "o"}, {0x020E, "O"}, {0x020F, "o"}, {0x0210, "R"}, {0x0211, "r"}, {0x0212, "R"},
    {0x0213, "r"}, {0x0214, "U"}, {0x0215, "u"}, {0x0216, "U"}, {0x0217, "u"}, {0x0218, "S"},
    {0x0219, "s"}, {0x021A, "T"}, {0x021B, "t"}, {0x021E, "H"}, {0x021F, "h"}, {0x0221, "d"},
    {0x0224, "Z"}, {0x0225, "z"}, {0x0226, "A"}, {0x0227, "a"}, {0x0228, "E"}, {0x0229, "e"},
    {0x022A, "O"}, {0x022B, "o"}, {0x022C, "O"}, {0x022D, "o"}, {0x022E, "O"}, {0x022F, "o"},
    {0x0230, "O"}, {0x0231, "o"}, {0x0232, "Y"}, {0x0233, "y"}, {0x0234, "l"}, {0x0235, "n"},
    {0x0236, "t"}, {0x0237, "j"}, {0x0238, "db"}, {0x0239, "qp"}, {0x023A, "A"}, {0x023B, "C"},
    {0x023C, "c"}, {0x023D, "L"}, {0x023E, "T"}, {0x023F, "s"}, {0x0240, "z"}, {0x0243, "B"},
    {0x0244, "U"}, {0x0246, "E"}, {0x0247, "e"}, {0x0248, "J"}, {0x0249, "j"}, {0x024C, "R"},
    {0x024D, "r"}, {0x024E, "Y"}, {0x024F, "y"}, {0x02B0, "h"}, {0x02B2, "j"}, {0x02B3, "r"},
    {0x02B7, "w"}, {0x02B8, "y"}, {0x02BC, "'"}, {0x02C6, "^"}, {0x02C8, "'"}, {0x02CB, "`"},
    {0x02CD, "_"}, {0x02D0, ":"}, {0x02DC, "~"}, {0x02DD, "''"}, {0x02E1, "l"}, {0x02E2, "s"},
    {0x02E3, "x"}, {0x0300, ""}, {0x0301, ""}, {0x0302, ""}, {0x0303, ""}, {0x0304, ""},
    {0x0305, ""}, {0x0306, ""}, {0x0307, ""}, {0x0308, ""}, {0x0309, ""}, {0x030A, ""},
    {0x030B, ""}, {0x030C, ""}, {0x030D, ""}, {0x030E, ""}, {0x030F, ""}, {0x0310, ""},
    {0x0311, ""}, {0x0312, ""}, {0x0313, ""}, {0x0314, ""}, {0x0315, ""}, {0x0316, ""},
    {0x0317, ""}, {0x0318, ""}, {0x0319, ""}, {0x031A, ""}, {0x031B, ""}, {0x031C, ""},
    {0x031D, ""}, {0x031E, ""}, {0x031F, ""}, {0x0320, ""}, {0x0321, ""}, {0x0322, ""},
    {0x0323, ""}, {0x0324, ""}, {0x0325, ""}, {0x0326, ""}, {0x0327, ""}, {0x0328, ""},
    {0x0329, ""}, {0x032A, ""}, {0x032B, ""}, {0x032C, ""}, {0x032D, ""}, {0x032E, ""},
    {0x032F, ""}, {0x0330, ""}, {0x0331, ""}, {0x0332, ""}, {0x0333, ""}, {0x0334, ""},
    {0x0335, ""}, {0x0336, ""}, {0x0337, ""}, {0x0338, ""}, {0x0339, ""}, {0x033A, ""},
    {0x033B, ""}, {0x033C, ""}, {0x033D, ""}, {0x033E, ""}, {0x033F, ""}, {0x0340, ""},
    {0x0341, ""}, {0x0342, ""}, {0x0343, ""}, {0x0344, ""}, {0x0345, ""}, {0x0346, ""},
    {0x0347, ""}, {0x0348, ""}, {0x0349, ""}, {0x034A, ""}, {0x034B, ""}, {0x034C, ""},
    {0x034D, ""}, {0x034E, ""}, {0x034F, ""}, {0x0350, ""}, {0x0351, ""}, {0x0352, ""},
    {0x0353, ""}, {0x0354, ""}, {0x0355, ""}, {0x0356, ""}, {0x0357, ""}, {0x0358, ""},
    {0x0359, ""}, {0x035A, ""}, {0x035B, ""}, {0x035C, ""}, {0x035D, ""}, {0x035E, ""},
    {0x035F, ""}, {0x0360, ""}, {0x0361, ""}, {0x0362, ""}, {0x0363, ""}, {0x0364, ""},
    {0x0365, ""}, {0x0366, ""}, {0x0367, ""}, {0x0368, ""}, {0x0369, ""}, {0x036A, ""},
    {0x036B, ""}, {0x036C, ""}, {0x036D, ""}, {0x036E, ""}, {0x036F, ""}, {0x2000, " "},
    {0x2001, " "}, {0x2002, " "}, {0x2003, " "}, {0x2004, " "}, {0x2005, " "}, {0x2006, " "},
    {0x2008, " "}, {0x2009, " "}, {0x200A, " "}, {0x200B, ""}, {0x2010, "-"}, {0x2011, "-"},
    {0x2012, "-"}, {0x2013, "-"}, {0x2014, "-"}, {0x2015, "-"}, {0x2018, "'"}, {0x2019, "'"},
    {0x201A, ","}, {0x201B, "'"}, {0x201C, "\""}, {0x201D, "\""}, {0x201E, ",,"}, {0x201F, "\""},
    {0x2020, "+"}, {0x2024, "."}, {0x2025, ".."}, {0x2026, "..."}, {0x202F, " "}, {0x2035, "`"},
    {0x2036, "``"}, {0x2037, "```"}, {0x2039, "<"}, {0x203A, ">"}, {0x2044, "/"}, {0x2047, "??"},
    {0x2048, "?!"}, {0x2049, "!?"}, {0x204A, "&"}, {0x205F, " "}, {0x2060, ""}, {0x2061, ""},
    {0x2062, ""}, {0x2063, ""}, {0x20A0, "CE"}, {0x20A1, "C="}, {0x20A2, "Cr"}, {0x20A3, "Fr."},
    {0x20A4, "L."}, {0x20A8, "Rs"}, {0x20A9, "KRW"}, {0x20AA, "ILS"}, {0x20AB, "Dong"},
    {0x20AC, "EUR"}, {0x20AF, "GRD"}, {0x20B1, "PHP"}, {0x20B4, "UAH"}, {0x20B8, "KZT"},
    {0x20B9, "INR"}, {0x20BA, "TL"}, {0x20BD, "RUB"}, {0x20BE, "GEL"}, {0x2100, "a/c"},
    {0x2101, "a/s"}, {0x2102, "C"}, {0x2105, "c/o"}, {0x2106, "c/u"}, {0x210A, "g"}, {0x210B, "H"},
    {0x210C, "H"}, {0x210D, "H"}, {0x210E, "h"}, {0x2110, "I"}, {0x2111, "I"}, {0x2112, "L"},
    {0x2113, "l"}, {0x2115, "N"}, {0x2116, "No"}, {0x2119, "P"}, {0x211A, "Q"}, {0x211B, "R"},
    {0x211C, "R"}, {0x211D, "R"}, {0x211E, "Rx"}, {0x2120, "SM"}, {0x2121, "TEL"},
    {0x2122, "(TM)"}, {0x2124, "Z"}, {0x2128, "Z"}, {0x212A, "K"}, {0x212B, "A"}, {0x212C, "B"},
    {0x212D, "C"}, {0x212E, "e"}, {0x212F, "e"}, {0x2130, "E"}, {0x2131, "F"}, {0x2133, "M"},
    {0x2134, "o"}, {0x2139, "i"}, {0x213B, "FAX"}, {0x2145, "D"}, {0x2146, "d"}, {0x2147, "e"},
    {0x2148, "i"}, {0x2149, "j"}, {0x2150, "1/7"}, {0x2151, "1/9"}, {0x2152, "1/10"},
    {0x2153, "1/3"}, {0x2154, "2/3"}, {0x2155, "1/5"}, {0x2156, "2/5"}, {0x2157, "3/5"},
    {0x2158, "4/5"}, {0x2159, "1/6"}, {0x215A, "5/6"}, {0x215B, "1/8"}, {0x215C, "3/8"},
    {0x215D, "5/8"}, {0x215E, "7/8"}, {0x215F, "1/"}, {0x2160, "I"}, {0x2161, "II"},
    {0x2162, "III"}, {0x2163, "IV"}, {0x2164, "V"}, {0x2165, "VI"}, {0x2166, "VII"},
    {0x2167, "VIII"}, {0x2168, "IX"}, {0x2169, "X"}, {0x216A, "XI"}, {0x216B, "XII"},
    {0x216C, "L"}, {0x216D, "C"}, {0x216E, "D"}, {0x216F, "M"}, {0x2170, "i"}, {0x2171, "ii"},
    {0x2172, "iii"}, {0x2173, "iv"}, {0x2174, "v"}, {0x2175, "vi"}, {0x2176, "vii"},
    {0x2177, "viii"}, {0x2178, "ix"}, {0x2179, "x"}, {0x217A, "xi"}, {0x217B, "xii"},
    {0x217C, "l"}, {0x217D, "c"}, {0x217E, "d"}, {0x217F, "m"}, {0x2189, "0/3"}, {0x21AE, "!<->"},
    {0x21CD, "!<="}, {0x21CE, "!<=>"}, {0x21CF, "!=>"}, {0x21D0, "<="}, {0x21D2, "=>"},
    {0x21D4, "<=>"}, {0x2212, "-"}, {0x2215, "/"}, {0x2216, "\\"}, {0x2217, "*"}, {0x2223, "|"},
    {0x2225, "||"}, {0x2236, ":"}, {0x223C, "~"}, {0x2241, "!~"}, {0x2244, "!~-"}, {0x2247, "!~="},
    {0x2249, "!~~"}, {0x2260, "!="}, {0x2262, "!=="}, {0x226A, "<<"}, {0x226B, ">>"},
    {0x226E, "!<"}, {0x226F, "!>"}, {0x2270, "!<="}, {0x2271, "!>="}, {0x2274, "!<~"},
    {0x2275, "!>~"}, {0x2278, "!<>"}, {0x2279, "!><"}, {0x22D8, "<<<"}, {0x22D9, ">>>"},
    {0x3000, " "}, {0xFB00, "ff"}, {0xFB01, "fi"}, {0xFB02, "fl"}, {0xFB03, "ffi"},
    {0xFB04, "ffl"}, {0xFB05, "st"}, {0xFB06, "st"}, {0xFEFF, ""},
};

// An entry added out of order stops the build here. Without this check the binary search could
// miss that entry, or others near it, and report them as having no equivalent.
static_assert(std::is_sorted(std::begin(equivalents), std::end(equivalents),
                             [](const PlainEquivalent& a, const PlainEquivalent& b) { return a.c < b.c; }),
              "the table is searched by halves");

// For bytes 0-31, from the look of each glyph (index 0 is never asked for).
constexpr char controlGlyphPlain[32][4] = {
    " ", "o", "o", "+", "+", "+", "+", "*", "#", "o", "o", "m", "f", "d", "d", "*",
    ">", "<", "|", "!!", "P", "S", "_", "|", "^", "v", "->", "<-", "L", "<->", "^", "v",
};

// The narrowest a text's lines are taken to be wrapped at: lines all shorter than this (an
// address alone, a list) are lines of their own, not a paragraph wrapped at a narrow width.
constexpr int narrowestWrap = textColumns / 2;

// Length of a line's text without the blanks at its end, 0 when the text columns are all blank.
// Blanks at the start count: two blanks and "Dear" make 6.
int textLength(const std::string& line) {
  // The backward search starts at the last text column, so nothing beyond it counts as text. A
  // shorter string is searched from its own end.
  size_t end = line.find_last_not_of(' ', textColumns - 1);
  return end == std::string::npos ? 0 : static_cast<int>(end) + 1;
}

// Length of the first word within the text columns, used to ask whether that word would have
// fitted on the line before. "Dear Sir" gives 4; a line without a word gives 0.
int firstWordLength(const std::string& line) {
  size_t start = line.find_first_not_of(' ');
  // A first character found beyond the text columns is not text. Returning here also keeps the
  // subtraction below from going negative.
  if (start == std::string::npos || start >= static_cast<size_t>(textColumns)) return 0;
  size_t end = line.find(' ', start);
  // When no blank follows, find gives npos, the largest size_t, and the minimum turns it into the
  // end of the text columns. A word that reaches the last column is thus measured only up to
  // there.
  return static_cast<int>(std::min<size_t>(end, textColumns) - start);
}

}  // namespace

// Null and the empty string mean different things: null says there is no entry, while "" (for
// U+0301, a combining acute) says the character is to be left out. Callers must test the pointer
// before the text. The result points into the constant table, stays valid for the whole run and
// must not be freed.
const char* plainEquivalent(char32_t c) {
  // lower_bound gives the first entry not below c, which need not be c itself: U+00A1 has no entry
  // and lands on U+00A6.
  const PlainEquivalent* it = std::lower_bound(std::begin(equivalents), std::end(equivalents), c,
                                               [](const PlainEquivalent& e, char32_t x) { return e.c < x; });
  // The end test must come first, because a character above U+FEFF, the last entry, leaves nothing
  // to read. The equality test then turns away a mere neighbour; without it U+00A1 would come out
  // as "|".
  return it != std::end(equivalents) && it->c == c ? it->plain : nullptr;
}

// Takes the byte as a number from 0 to 255. A negative value, as a signed char above 127 would
// give, finds nothing and returns null.
const char* plainOfControlGlyph(int b) {
  // Byte 127 also has a glyph but lies far outside the 32-entry table, so it is answered before
  // the range test.
  if (b == 127) return "^";
  // The range is tested before the table is indexed. Byte 19 gives "!!" and byte 29 gives "<->"; 0
  // and the bytes from 32 on, 127 apart, give null, which means that this table has no say about
  // them.
  return b >= 1 && b < 32 ? controlGlyphPlain[b] : nullptr;
}

// Sets a paragraph mark on lines that seem to end a paragraph, judging by line lengths alone. A
// line whose next word would still have fitted was broken on purpose; one whose next word would
// not fit was merely wrapped. Each of the first lines of the letter must be long enough to have a
// mark column, since it is indexed unchecked. Lines after the given count are neither read nor
// changed.
void markPlainParagraphs(LetterBuffer& letter, int lines) {
  // A negative count becomes 0 and both loops do nothing; one above the letter's room is cut to
  // it, so no line past the end is asked for.
  lines = std::clamp(lines, 0, letterLines);
  // Starting from the minimum instead of 0 matters for short lists: with the longest entry as the
  // width, a next word could seem not to fit and two separate entries would be joined.
  int width = narrowestWrap;
  // The longest line is the best sign of the width the text was wrapped at. Page breaks are left
  // out because what such a line holds is not wrapped text.
  for (int n = 1; n <= lines; ++n)
    if (!isTopOfPage(letter.line(n))) width = std::max(width, textLength(letter.line(n)));
  for (int n = 1; n <= lines; ++n) {
    std::string& line = letter.line(n);
    // Only a blank mark column is filled in. A mark already there is kept, and a page break line
    // must not be turned into a paragraph end.
    if (isTopOfPage(line) || line[markColumn - 1] != ' ') continue;
    if (isBlankLine(line)) {
      // Each blank line is a paragraph of its own, so a run of them stays as many lines. This
      // holds for a blank last line too, unlike a last line with text.
      line[markColumn - 1] = paragraphMark;
      continue;
    }
    // The last line needs no mark: the last paragraph ends with the letter.
    bool ends = false;
    if (n < lines) {
      // The loop runs forward, so the next line has not yet been touched by this pass when it is
      // judged.
      const std::string& next = letter.line(n + 1);
      // With a width of 60, a line of 50 before a word of 9 needs 50 + 1 + 9 = 60: the word would
      // have fitted, so the paragraph ends. A word of 10 needs 61, so the line was wrapped and
      // goes on. The blank-line test cannot be left to the sum: a full line of 60 before a blank
      // one gives 61 and would stay unmarked. A next line that starts with a blank is taken as an
      // indented new paragraph, however full this one is.
      ends = textLength(next) == 0 || isTopOfPage(next) || next[0] == ' ' ||
             textLength(line) + 1 + firstWordLength(next) <= width;
    }
    // One byte is overwritten, so the line keeps its length, which the records of a letter file
    // depend on.
    if (ends) line[markColumn - 1] = paragraphMark;
  }
}
