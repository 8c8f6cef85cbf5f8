#pragma once
// The spelling helper, letters-spell beside this program's own executable: it alone loads
// hunspell and the dictionary. Started on the first spelling check of a run, in a session of
// its own with no terminal, and kept until the run ends; a helper that ended or stopped
// answering is ended and started afresh by the next check.
#include <sys/types.h>

#include <optional>
#include <string>
#include <vector>

// The helper's path: letters-spell in the directory of /proc/self/exe.
std::string spellHelperPath();

// How long a check waits for one answer of the helper (loading the dictionary, or one word
// with its suggestions) before it ends it: 10 s; tests shorten it.
double& spellPatienceSeconds();

// Makes sure a helper for this dictionary runs (a helper for another one is ended first):
// true, or false with the reason in the program's words.
bool ensureSpellHelper(const std::string& dictionary, const std::string& aff, const std::string& dic,
                       std::string& why);

// The helper's answer for a word (UTF-8): known, else the suggestions (UTF-8). nullopt when
// the helper ended or did not answer in time; it is ended then.
struct SpellAnswer {
  bool known = false;
  std::vector<std::string> suggestions;
};
std::optional<SpellAnswer> askSpellHelper(const std::string& word);

// The running helper's process, or -1 (for tests).
pid_t spellHelperPid();

// Ends the helper: its input closed, reaped at once when it has ended, else after a short
// wait, and killed when it still runs then.
void endSpellHelper();
