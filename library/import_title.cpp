// Where an imported letter's title comes from: the form's title line, --title, the file name.
#include "library/import_title.h"

namespace {
constexpr std::string_view byteOrderMark = "\xEF\xBB\xBF";

// Moves `start` past the newline, so calls in a row walk the text; once it is used up, `start`
// lies beyond its size and further calls give empty lines.
std::string_view lineAt(std::string_view text, size_t& start) {
  size_t end = text.find('\n', start);
  if (end == std::string_view::npos) end = text.size();
  std::string_view line = start < text.size() ? text.substr(start, end - start) : std::string_view();
  start = end + 1;
  if (line.ends_with('\r')) line.remove_suffix(1);
  return line;
}

bool blank(std::string_view line) { return line.find_first_not_of(" \t") == std::string_view::npos; }
}  // namespace

const char* titleSourceName(TitleSource source) {
  switch (source) {
    case TitleSource::firstLine: return "the file's first line";
    case TitleSource::option: return "--title";
    case TitleSource::fileName: return "the file's name";
  }
  return "";
}

bool isPlainText(std::string_view text) {
  return text.find("\u21B5") == std::string_view::npos && text.find("\u27E6") == std::string_view::npos;
}

bool firstLineIsTitle(std::string_view text) {
  // Left in place, the mark would make an otherwise blank first line count as a title.
  if (text.starts_with(byteOrderMark)) text.remove_prefix(byteOrderMark.size());
  size_t start = 0;
  std::string_view first = lineAt(text, start);
  std::string_view second = lineAt(text, start);
  // A text of a single line passes too: the second lineAt finds nothing left and gives an empty
  // line.
  return !blank(first) && blank(second);
}

std::string titleFromFileName(std::string_view path) {
  std::string_view name = path.substr(path.rfind('/') == std::string_view::npos ? 0 : path.rfind('/') + 1);
  size_t dot = name.rfind('.');
  // A leading dot starts no extension: ".txt" stays whole, while "a.b.txt" gives "a.b".
  if (dot != std::string_view::npos && dot > 0) name = name.substr(0, dot);
  // Cut at 50 characters, never inside one of UTF-8's.
  std::string title;
  int characters = 0;
  for (size_t i = 0; i < name.size(); ++i) {
    const auto byte = static_cast<unsigned char>(name[i]);
    // Continuation bytes (10xxxxxx) are not counted, so the 50th character keeps all its bytes and
    // the 51st ends the loop at its first.
    if ((byte & 0xC0) != 0x80 && ++characters > 50) break;
    title += name[i];
  }
  return title;
}
