#pragma once
// The spelling check under test: the real helper and Debian's dictionaries, a dictionary chosen
// by LETTERS_DICTIONARY, and an ISO 8859-1 dictionary made from a Debian one (its .aff and
// .dic converted and its SET line changed) in a directory of its own named by DICPATH.
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "spell/spell_helper.h"
#include "spell/spell_walk.h"

// Sets LETTERS_DICTIONARY (and DICPATH when `dicpath` is given) until it goes, and ends the
// helper and forgets the skipped words then.
struct SpellingSetting {
  explicit SpellingSetting(const std::string& dictionary, const std::string& dicpath = "") {
    ::setenv("LETTERS_DICTIONARY", dictionary.c_str(), 1);
    if (!dicpath.empty()) ::setenv("DICPATH", dicpath.c_str(), 1);
    else ::unsetenv("DICPATH");
  }
  ~SpellingSetting() {
    endSpellHelper();
    forgetSkippedWords();
    spellPatienceSeconds() = 10.0;
    ::unsetenv("LETTERS_DICTIONARY");
    ::unsetenv("DICPATH");
  }
  SpellingSetting(const SpellingSetting&) = delete;
  SpellingSetting& operator=(const SpellingSetting&) = delete;
};

// A directory holding de_DE_frami.aff and .dic in ISO 8859-1, made from Debian's de_DE, and
// removed again when it goes.
struct LatinOneDictionary {
  std::filesystem::path dir;
  LatinOneDictionary() {
    std::string tmpl = (std::filesystem::temp_directory_path() / "letters-dict-XXXXXX").string();
    if (::mkdtemp(tmpl.data()) == nullptr) return;
    dir = tmpl;
    const std::string d = dir.string();
    const std::string command =
        "iconv -c -f UTF-8 -t ISO-8859-1 /usr/share/hunspell/de_DE.dic > '" + d + "/de_DE_frami.dic' && " +
        "iconv -c -f UTF-8 -t ISO-8859-1 /usr/share/hunspell/de_DE.aff | sed 's/^SET UTF-8/SET ISO8859-1/' > '" + d +
        "/de_DE_frami.aff'";
    if (std::system(command.c_str()) != 0) made = false;
  }
  ~LatinOneDictionary() {
    std::error_code ec;
    if (!dir.empty()) std::filesystem::remove_all(dir, ec);
  }
  LatinOneDictionary(const LatinOneDictionary&) = delete;
  LatinOneDictionary& operator=(const LatinOneDictionary&) = delete;
  bool made = true;
};
