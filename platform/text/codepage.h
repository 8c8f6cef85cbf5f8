#pragma once
// The PC character set (code page 437): the glyph each byte shows as, and the way back from a
// typed Unicode character to its byte.
#include <array>
#include <cstdint>
#include <string>

// The Unicode code point of each byte's glyph. Bytes 1-31 and 127 are the PC's graphic
// glyphs, not control characters; byte 0 shows as a blank (0 here).
inline constexpr std::array<char32_t, 256> cp437Unicode = {
    0x0000, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 0
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 16
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 128
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 144
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // 160
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // 176
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // 192
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // 208
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // 224
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // 240
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,
};

// How a byte shows on a terminal without Unicode: a printable ASCII character, or (when
// lineDrawing is set) the terminal's line-drawing character named by its VT100 letter
// ('q' horizontal line, 'x' vertical line, 'l' top left corner, ...), with ascii as the
// stand-in where even that is missing.
struct AsciiGlyph {
  char ascii;
  char lineDrawing;
};
AsciiGlyph cp437Ascii(uint8_t byte);

// Whether a byte is a character that is typed into a letter or a title: the printable ones,
// 32 to 126 (the tilde among them) and 128 to 254. Control characters, 127 and 255 (the
// no-break space, which looks like a blank and is none) are not.
constexpr bool cp437Typeable(int byte) { return (byte >= 32 && byte <= 126) || (byte >= 128 && byte <= 254); }

// A byte as a title holds it: the capital of a small letter that has one in the code page
// (a to z, and a-, o- and u-umlaut, e-acute, a-ring, ae, n-tilde and c-cedilla), any other
// byte as it is. Small letters without a capital here (a-acute, y-umlaut, ...) and the Greek
// letters stay as typed.
uint8_t cp437Capital(uint8_t byte);

// The byte whose glyph is the Unicode character c, among the bytes 128-255; -1 when none is.
int cp437FromUnicode(char32_t c);

// Appends c as UTF-8. Every glyph of the PC character set lies in the Basic Multilingual Plane.
void appendUtf8(std::string& out, char32_t c);
