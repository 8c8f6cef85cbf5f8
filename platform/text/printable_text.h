#pragma once
// Text that the command-line modes print, made harmless for the terminal that shows it: a file
// name, a title or an argument can hold any byte, and an escape sequence printed raw retitles
// or clears the terminal. Pure conversion.
#include <string>
#include <string_view>

// `text` with every control character (bytes 0 to 31 and 127, tab and newline included, and
// the C1 characters U+0080 to U+009F) shown as \xHH or \u0080 to \u009F, and every byte that
// is no part of UTF-8 as \xHH; everything else as it is.
std::string printableText(std::string_view text);
