#pragma once
// Where an imported letter's title comes from. A text in the letter text form (it carries a
// paragraph-end sign or an escape somewhere) has its title on line 1 and an empty line 2. A
// plain text, as a word processor saves it, has no title line unless its first line stands
// alone above an empty one: otherwise every line of it is the letter's text and the title is
// --title's or the file's name. Pure operations, no files.
#include <string>
#include <string_view>

enum class TitleSource { firstLine, option, fileName };
// "the file's first line", "--title", "the file's name"
const char* titleSourceName(TitleSource source);

// No paragraph-end sign (↵) and no escape (⟦) anywhere: a text written elsewhere.
bool isPlainText(std::string_view text);

// The first line of a text is a title line: it holds more than blanks, and the second line is
// empty (or only blanks), a byte-order mark and CR LF read as import reads them.
bool firstLineIsTitle(std::string_view text);

// The title a file's name gives, as UTF-8: the name without its folder and its last extension
// ("letter to john.txt" is "letter to john"), cut to 50 characters.
std::string titleFromFileName(std::string_view path);
