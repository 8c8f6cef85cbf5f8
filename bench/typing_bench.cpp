// Typing through the editor's own command loop on the memory screen, with keys from the
// script: the cost of a key is the handler, the letter change and what it redraws.
#include <string>
#include <vector>

#include "app/program.h"
#include "bench_support.h"
#include "editor/editor.h"
#include "editor/text_ops.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {
// Line 1 ends in "regard" at text columns 66 to 71; line 2 is blank, so an "s" typed into
// column 72 carries "regards" down to line 2.
LetterBuffer carryLetter() {
  LetterBuffer letter;
  std::string text = "please find enclosed the signed copy of the agreement, with kind";
  text.resize(65, ' ');
  text += "regard";
  text.resize(textColumns, ' ');
  letter.line(1) = text + ' ';
  return letter;
}

// Runs the editor on the letter until the keys are used up. False when the editor came
// back without reading them all (it is not built yet).
bool runEditor(const LetterBuffer& letter, const std::vector<Key>& keys) {
  program().letter = letter;
  device().script.assign(keys.begin(), keys.end());
  try {
    enterEditor();
  } catch (const ScriptEnded&) {
    return true;
  }
  return false;
}

// Down then Left: Left from column 1 of line 2 wraps to column 72 of line 1.
const std::vector<Key> toEndOfLineOne = {keyDown, keyLeft};

bool runKeys(benchmark::State& state, const LetterBuffer& letter, const std::vector<Key>& keys) {
  device().terminal = false;
  resetConsole();
  if (!runEditor(letter, keys)) {
    state.SkipWithError("the editor returned before reading its keys (not built yet?)");
    return false;
  }
  for (auto _ : state) runEditor(letter, keys);
  return true;
}
}  // namespace

// The letter change alone: the character goes into text column 72 and the word it ends is
// carried to the blank line below.
static void BM_TypeAndCarryWord(benchmark::State& state) {
  const LetterBuffer original = carryLetter();
  LetterBuffer letter = original;
  for (auto _ : state) {
    letter.line(1) = original.line(1);  // the carry changes these two lines only
    letter.line(2) = original.line(2);
    letter.at(1, textColumns) = 's';
    benchmark::DoNotOptimize(carryLastWord(letter, 1));
  }
  if (lineText(letter, 2).rfind("regards ", 0) != 0) state.SkipWithError("the word was not carried");
}
BENCHMARK(BM_TypeAndCarryWord);

// What entering the editor and the two moves cost; the carry benchmark below adds one key.
static void BM_EditorOpenAndMove(benchmark::State& state) { runKeys(state, carryLetter(), toEndOfLineOne); }
BENCHMARK(BM_EditorOpenAndMove);

static void BM_EditorTypeWithCarry(benchmark::State& state) {
  std::vector<Key> keys = toEndOfLineOne;
  keys.push_back('s');
  const LetterBuffer letter = carryLetter();
  if (runKeys(state, letter, keys) && lineText(program().letter, 2).rfind("regards ", 0) != 0)
    state.SkipWithError("typing did not carry the word");
}
BENCHMARK(BM_EditorTypeWithCarry);

// A page of text typed in overwrite mode (about 2,000 keys, a carry at the end of every
// line): the per-key rate of a paste.
static void BM_EditorTypePage(benchmark::State& state) {
  std::vector<Key> keys;
  const std::string words = "thank you for the order of the tenth which leaves today ";
  while (keys.size() < 2000) keys.insert(keys.end(), words.begin(), words.end());
  if (!runKeys(state, LetterBuffer{}, keys)) return;
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
  if (isBlankLine(program().letter.line(20))) state.SkipWithError("the typed page did not reach line 20");
}
BENCHMARK(BM_EditorTypePage);
