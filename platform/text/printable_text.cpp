// Control characters and stray bytes shown escaped, for the command-line modes' output.
#include "platform/text/printable_text.h"

#include <cstdint>
#include <cstdio>

namespace {

// The length of the UTF-8 sequence at `at`, or 0 when the bytes there are none.
size_t utf8Length(std::string_view s, size_t at) {
  auto b0 = static_cast<uint8_t>(s[at]);
  size_t length = b0 < 0x80 ? 1 : (b0 & 0xE0) == 0xC0 ? 2 : (b0 & 0xF0) == 0xE0 ? 3 : (b0 & 0xF8) == 0xF0 ? 4 : 0;
  // Zero covers a stray continuation byte or F8 to FF as the first byte; the size check keeps the
  // loop below from reading past the end.
  if (length == 0 || at + length > s.size()) return 0;
  uint32_t c = length == 1 ? b0 : length == 2 ? (b0 & 0x1Fu) : length == 3 ? (b0 & 0x0Fu) : (b0 & 0x07u);
  for (size_t k = 1; k < length; ++k) {
    auto b = static_cast<uint8_t>(s[at + k]);
    if ((b & 0xC0) != 0x80) return 0;
    c = (c << 6) | (b & 0x3Fu);
  }
  // The smallest code point each length may encode, indexed by length: C0 AF decodes to 0x2F,
  // below 0x80, so this overlong form counts as no UTF-8.
  static constexpr uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < least[length] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return 0;
  return length;
}

}  // namespace

std::string printableText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    auto b = static_cast<uint8_t>(text[i]);
    size_t length = utf8Length(text, i);
    char escaped[8];
    if (length == 0 || b < 0x20 || b == 0x7F) {
      std::snprintf(escaped, sizeof escaped, "\\x%02X", b);
      out += escaped;
      // Only one byte is passed over, so the next is judged afresh: E2 82 41 gives \xE2\x82A.
      ++i;
    } else if (length == 2 && b == 0xC2 && static_cast<uint8_t>(text[i + 1]) < 0xA0) {
      // After C2 the second byte equals the code point: C2 9B is U+009B. The mask undoes sign
      // extension where char is signed.
      std::snprintf(escaped, sizeof escaped, "\\u%04X", static_cast<unsigned>(text[i + 1] & 0xFF));
      out += escaped;
      i += 2;
    } else {
      out.append(text.substr(i, length));
      i += length;
    }
  }
  return out;
}
