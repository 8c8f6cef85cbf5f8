#pragma once
// The package's word list: the words everyone on the package has added to the spelling
// dictionary, in spelling.words in the package directory, one UTF-8 word a line, sorted. It is
// changed only under the library lock and through the crash-safe replacement of the library's
// files, reading the list afresh under the lock, so two users adding at once lose neither word.
#include <set>
#include <string>
#include <string_view>

constexpr std::string_view wordListName = "spelling.words";
constexpr std::string_view wordListTemp = "SPELLING.TMP";

// The words of the list (UTF-8); empty when there is none or it cannot be read.
std::set<std::string> readWordList();

// The words of a list's text: one a line, blanks and carriage returns around them dropped.
std::set<std::string> parseWordList(std::string_view text);

// Adds a word (UTF-8) under the lock. Raises the code of a failing file operation, as every
// change of the package does; a word already listed changes nothing.
void addToWordList(const std::string& word);
