#pragma once
// Which dictionary the spelling check uses, and where its files are.
//
// The order: the variable LETTERS_DICTIONARY (one user's choice), else a line
//     dictionary = NAME
// in the package's spelling.conf (everyone's on the package), else the language of the locale
// (LC_ALL, LC_MESSAGES, LANG) when its dictionary is installed, else en_US. A dictionary is
// the pair NAME.aff and NAME.dic, looked for in each directory of DICPATH and then where
// Debian installs them.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

constexpr std::string_view spellingConfName = "spelling.conf";
constexpr std::string_view defaultDictionary = "en_US";

// A dictionary name is letters, digits, _ and - (so that it names files in the dictionary
// directories and nothing else).
bool validDictionaryName(std::string_view name);

// What a spelling.conf says: the dictionary line, and each mistake in --check's words.
struct SpellingConf {
  std::optional<std::string> dictionary;
  std::vector<std::string> problems;
};
SpellingConf parseSpellingConf(std::string_view text);
// --check's lines about the package's spelling.conf: empty when it is missing or sound.
std::vector<std::string> checkSpellingConf();

// The dictionary's files.
struct DictionaryFiles {
  std::string aff, dic;
};
// The directories searched, in order: DICPATH's, then Debian's.
std::vector<std::string> dictionaryDirectories();
std::optional<DictionaryFiles> findDictionary(std::string_view name);

// The language of a locale name ("de_DE.UTF-8" gives "de_DE"); empty for C and POSIX.
std::string localeLanguage(std::string_view locale);

// The dictionary chosen now, and where the choice came from (for messages).
struct DictionaryChoice {
  std::string name;
  std::string from;     // "LETTERS_DICTIONARY", "spelling.conf", "the locale" or "the default"
  std::string problem;  // the variable names no dictionary, or spelling.conf has a mistake (and
                        // names none): the check is refused with this reason
};
DictionaryChoice chooseDictionary();

// The Debian package that installs a dictionary: hunspell-en-us for en_US, hunspell-fr for fr_FR.
std::string dictionaryPackage(std::string_view name);
