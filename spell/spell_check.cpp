// letters --spell: every chosen letter's words asked of the spelling helper.
#include "spell/spell_check.h"

#include <map>
#include <set>

#include "library/import_export.h"
#include "spell/dictionary.h"
#include "spell/spell_helper.h"
#include "spell/spell_text.h"
#include "spell/word_list.h"

// Runs the spelling check over the chosen letters and turns its outcome into an exit status. The
// dictionary choice, its files, the letters and the helper are settled in that order, and a
// failure in one of them ends the check before a word is looked at. Each word then meets the cheap
// tests first, askedAbout and the word list, and goes to the helper once per distinct spelling,
// because answers keeps what came back. Unknown words go to out, messages to err.
int spellCheckLetters(const SpellRequest& request, std::FILE* out, std::FILE* err) {
  const DictionaryChoice choice = chooseDictionary();
  if (!choice.problem.empty()) {
    std::fprintf(err, "letters: %s\n", choice.problem.c_str());
    return exitSpellCannot;
  }
  const std::optional<DictionaryFiles> files = findDictionary(choice.name);
  if (!files) {
    std::fprintf(err, "letters: no %s dictionary is installed (from %s): install %s, or name another with LETTERS_DICTIONARY\n",
                 choice.name.c_str(), choice.from.c_str(), dictionaryPackage(choice.name).c_str());
    return exitSpellCannot;
  }
  std::vector<ChosenLetter> letters;
  const int read = readChosenLetters(request.kinds, request.selectors, letters, err);
  // A failure that still gave some letters goes on, so their unknown words are printed; the status
  // at the end is exitSpellCannot all the same.
  if (read == exitLibraryUnreadable || (read != exitTransferDone && letters.empty())) return exitSpellCannot;

  std::string why;
  if (!ensureSpellHelper(choice.name, files->aff, files->dic, why)) {
    std::fprintf(err, "letters: %s\n", why.c_str());
    return exitSpellCannot;
  }
  const std::set<std::string> listed = readWordList();
  std::map<std::string, SpellAnswer> answers;
  bool unknown = false;
  for (const ChosenLetter& l : letters) {
    for (int n = 1; n <= l.lines; ++n) {
      for (const WordSpan& w : wordsOfLine(l.letter, n)) {
        const std::string word = wordText(l.letter, w);
        if (!askedAbout(word)) continue;
        const std::string utf8 = codePageToUtf8(word);
        if (listed.count(utf8) != 0) continue;
        auto known = answers.find(word);
        if (known == answers.end()) {
          std::optional<SpellAnswer> a = askSpellHelper(utf8);
          if (!a) {
            std::fprintf(err, "letters: the spelling helper ended or did not answer; the check is incomplete\n");
            endSpellHelper();
            return exitSpellCannot;
          }
          known = answers.emplace(word, *a).first;
        }
        const SpellAnswer& a = known->second;
        if (a.known || rightInCodePageLetters(word, a.suggestions)) continue;
        unknown = true;
        std::string line = l.stem + ":" + std::to_string(n) + ":" + std::to_string(w.column) + ": " + utf8;
        if (request.suggest) {
          const std::vector<std::string> offered = offeredSuggestions(word, a.suggestions);
          for (size_t i = 0; i < offered.size(); ++i) line += (i == 0 ? ": " : ", ") + codePageToUtf8(offered[i]);
        }
        std::fprintf(out, "%s\n", line.c_str());
      }
    }
  }
  endSpellHelper();
  // Output is buffered, so a full disk may show up only here; a list cut short must not count as a
  // finished check.
  if (std::fflush(out) != 0) return exitSpellCannot;
  if (read != exitTransferDone) return exitSpellCannot;
  return unknown ? exitSpellUnknown : exitSpellClean;
}
