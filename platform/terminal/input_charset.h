#pragma once
// What the bytes the terminal sends mean: characters of the locale's character set (LC_CTYPE).
// The key decoder reads UTF-8. In a UTF-8 locale the bytes are that already; in a locale of one
// byte a character (ISO 8859-1, ISO 8859-15, KOI8-R, ...) each byte from 128 is turned into the
// UTF-8 of the character the locale gives it, as the bytes arrive. A byte the locale gives no
// character - in the C and POSIX locales, whose character set is ASCII, every byte from 128 -
// becomes U+FFFD, which no code page holds: it is refused with a beep like a character the code
// page lacks, rather than taken as a guess at what the terminal meant.
#include <array>
#include <string>
#include <string_view>

// The character set of the terminal's input.
struct InputCharset {
  bool utf8 = true;
  // For a set of one byte a character: the character of each byte 128-255 (U+FFFD for none).
  std::array<char32_t, 128> high{};
};

// The character set of LC_CTYPE as the program has set it. A locale of several bytes a
// character other than UTF-8 (EUC, GB18030, ...) is taken as ASCII with no character from 128.
InputCharset localeInputCharset();

// Appends bytes as the terminal sent them to out, as UTF-8.
void appendInput(std::string& out, std::string_view bytes, const InputCharset& charset);
