#include "platform/terminal/input_charset.h"

#include <langinfo.h>

#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "platform/text/codepage.h"

namespace {
constexpr char32_t noCharacter = 0xFFFD;
}  // namespace

InputCharset localeInputCharset() {
  InputCharset charset;
  charset.utf8 = std::strcmp(nl_langinfo(CODESET), "UTF-8") == 0;
  if (charset.utf8) return charset;
  const bool singleByte = MB_CUR_MAX == 1;
  for (size_t i = 0; i < charset.high.size(); ++i) {
    charset.high[i] = noCharacter;
    if (!singleByte) continue;
    const char byte = static_cast<char>(128 + i);
    std::mbstate_t state{};
    wchar_t wide = 0;
    // A character of ASCII is taken as no character: a byte from 128 never stands for Esc or
    // the start of a key's sequence.
    if (std::mbrtowc(&wide, &byte, 1, &state) == 1 && wide >= 0x80 && static_cast<unsigned long>(wide) <= 0xFFFF)
      charset.high[i] = static_cast<char32_t>(wide);
  }
  return charset;
}

void appendInput(std::string& out, std::string_view bytes, const InputCharset& charset) {
  if (charset.utf8) {
    out += bytes;
    return;
  }
  for (char b : bytes) {
    auto byte = static_cast<unsigned char>(b);
    if (byte < 128) {
      out += b;
    } else {
      appendUtf8(out, charset.high[byte - 128]);
    }
  }
}
