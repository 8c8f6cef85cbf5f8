// Choosing the spelling dictionary and finding its files.
#include "spell/dictionary.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include "platform/files/record_file.h"

namespace {

// A plain file (through a link too: Debian links its dictionaries) this user can read.
bool readable(const std::string& path) {
  struct stat st{};
  return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), R_OK) == 0;
}

// Dropping the carriage return lets a spelling.conf with CRLF line ends read the same.
std::string trimmed(std::string_view s) {
  size_t a = s.find_first_not_of(" \t\r");
  if (a == std::string_view::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return std::string(s.substr(a, b - a + 1));
}

// A variable set to nothing counts as unset, so callers need only test for null.
const char* variable(const char* name) {
  const char* v = std::getenv(name);
  return v != nullptr && *v != '\0' ? v : nullptr;
}

}  // namespace

bool validDictionaryName(std::string_view name) {
  if (name.empty() || name.size() > 64) return false;
  // The cast matters: isalnum is undefined for a negative char, which a byte above 127 can be.
  return std::all_of(name.begin(), name.end(), [](char c) {
    return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-';
  });
}

// A mistake is recorded and reading goes on, so one pass reports them all. Of several valid
// dictionary lines the last one wins.
SpellingConf parseSpellingConf(std::string_view text) {
  SpellingConf conf;
  int number = 0;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string line = trimmed(text.substr(start, end - start));
    start = end + 1;
    // Counted before blank lines and remarks are skipped, so that the number in a message is the
    // line's place in the file.
    ++number;
    if (line.empty() || line[0] == '#') continue;
    const std::string where = std::string(spellingConfName) + " line " + std::to_string(number) + ": ";
    size_t eq = line.find('=');
    // Without a "=" the whole line becomes the key, so the message can quote it; a bare
    // "dictionary" is reported here too.
    std::string key = trimmed(line.substr(0, eq == std::string::npos ? line.size() : eq));
    if (key != "dictionary" || eq == std::string::npos) {
      conf.problems.push_back(where + "\"" + key + "\" is no setting: the file takes a \"dictionary = NAME\" line");
      continue;
    }
    std::string value = trimmed(line.substr(eq + 1));
    // A remark after the name is not stripped: "en_US # ours" fails here because of its spaces and
    // "#".
    if (!validDictionaryName(value)) {
      conf.problems.push_back(where + "dictionary needs a name after \"=\" (letters, digits, _ and -, as en_US)");
      continue;
    }
    conf.dictionary = value;
  }
  return conf;
}

std::vector<std::string> checkSpellingConf() {
  std::string text;
  if (!readWholeFile(spellingConfName, text, 64 * 1024)) return {};
  return parseSpellingConf(text).problems;
}

std::vector<std::string> dictionaryDirectories() {
  std::vector<std::string> dirs;
  if (const char* path = variable("DICPATH")) {
    std::string_view all(path);
    size_t start = 0;
    while (start <= all.size()) {
      size_t end = all.find(':', start);
      if (end == std::string_view::npos) end = all.size();
      // Empty entries are skipped: "/a::/b" gives "/a" and "/b". Otherwise an empty one would turn
      // into a search of the root directory.
      if (end > start) dirs.emplace_back(all.substr(start, end - start));
      start = end + 1;
    }
  }
  for (const char* d : {"/usr/share/hunspell", "/usr/share/myspell", "/usr/share/myspell/dicts"}) dirs.emplace_back(d);
  return dirs;
}

std::optional<DictionaryFiles> findDictionary(std::string_view name) {
  // Checked before the name is joined into a path, since a slash in it would lead out of the
  // directory.
  if (!validDictionaryName(name)) return std::nullopt;
  for (const std::string& dir : dictionaryDirectories()) {
    DictionaryFiles f{dir + "/" + std::string(name) + ".aff", dir + "/" + std::string(name) + ".dic"};
    // Both files must come from the same directory; an .aff without its .dic moves the search on
    // to the next one.
    if (readable(f.aff) && readable(f.dic)) return f;
  }
  return std::nullopt;
}

std::string localeLanguage(std::string_view locale) {
  // Cuts off the encoding and the modifier: "sr_RS@latin" gives "sr_RS", and "C.UTF-8" gives "C",
  // which counts as no language.
  std::string_view l = locale.substr(0, locale.find_first_of(".@"));
  if (l.empty() || l == "C" || l == "POSIX") return "";
  return validDictionaryName(l) ? std::string(l) : "";
}

// The variable and spelling.conf are taken at their word, without looking for the files; only a
// locale's language must be installed to be chosen. A problem found early travels along with
// whichever later choice is returned.
DictionaryChoice chooseDictionary() {
  DictionaryChoice choice;
  if (const char* v = variable("LETTERS_DICTIONARY")) {
    if (validDictionaryName(v)) return {v, "LETTERS_DICTIONARY", ""};
    choice.problem = "LETTERS_DICTIONARY names no dictionary";
  }
  std::string text;
  if (readWholeFile(spellingConfName, text, 64 * 1024)) {
    SpellingConf conf = parseSpellingConf(text);
    if (conf.dictionary) return {*conf.dictionary, std::string(spellingConfName), choice.problem};
    // Reached only when the file names no valid dictionary. A problem with the variable is kept in
    // preference to the file's first mistake.
    if (!conf.problems.empty() && choice.problem.empty()) choice.problem = conf.problems.front();
  }
  for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
    const char* v = variable(name);
    if (v == nullptr) continue;
    std::string language = localeLanguage(v);
    // The first variable that is set decides, as locale precedence has it: with LC_ALL=C, LANG is
    // not consulted and the default follows.
    if (language.empty()) break;
    if (findDictionary(language)) return {language, "the locale", choice.problem};
    // de_DE with only a "de" dictionary, or the other way about.
    std::string bare = language.substr(0, language.find('_'));
    // A language with no "_" is its own bare form, and the comparison saves a second search for
    // the same files.
    if (bare != language && findDictionary(bare)) return {bare, "the locale", choice.problem};
    break;
  }
  return {std::string(defaultDictionary), "the default", choice.problem};
}

std::string dictionaryPackage(std::string_view name) {
  std::string n(name.substr(0, name.find_first_of("_-")));
  for (char& c : n) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // Debian names a package by language and region where it ships one for each region.
  if ((n == "en" || n == "de" || n == "pt") && name.size() >= 5 && name[2] == '_') {
    // Takes just the two letters after the underscore: "pt_BR" gives hunspell-pt-br, and
    // "de_DE_frami" gives hunspell-de-de. The size test above guarantees that both exist.
    std::string region(name.substr(3, 2));
    for (char& c : region) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return "hunspell-" + n + "-" + region;
  }
  return "hunspell-" + n;
}
