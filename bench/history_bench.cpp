// The undo history: what an hour of editing a full letter leaves in it (its own count and the
// heap it really holds), and what it costs to take one step of a whole letter.
#include <malloc.h>

#include <random>
#include <vector>

#include "app/program.h"
#include "bench_support.h"
#include "editor/edit_history.h"
#include "editor/editor.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"

namespace {
// An hour at 200 keys a minute over a letter of 150 lines: moves to a place, then a word typed
// over the text, words inserted, Backspace, Del, F7, Enter splitting a line, a centred line or
// a few undos and redos; F5 every 1,000 keys and F6 every 4,000.
std::vector<Key> hourOfEditing() {
  constexpr size_t keysInAnHour = 12000;
  std::mt19937 g(22);
  std::vector<Key> keys;
  auto add = [&](Key k, int times = 1) {
    for (int i = 0; i < times; ++i) keys.push_back(k);
  };
  auto word = [&] {
    for (int i = 0, n = 3 + static_cast<int>(g() % 7); i < n; ++i) add(static_cast<Key>('a' + g() % 26));
    add(' ');
  };
  size_t nextReformat = 1000;
  while (keys.size() < keysInAnHour) {
    if (keys.size() >= nextReformat) {
      add(nextReformat % 4000 == 0 ? keyF6 : keyF5);
      nextReformat += 1000;
    }
    // Somewhere else in the letter.
    const Key vertical[] = {keyDown, keyUp, keyPgDn, keyPgUp};
    add(vertical[g() % 4], 1 + static_cast<int>(g() % 6));
    add(g() % 2 ? keyHome : keyEnd);
    add(keyLeft, static_cast<int>(g() % 30));
    const int what = static_cast<int>(g() % 100);
    if (what < 50) {
      word();
    } else if (what < 65) {
      add(keyIns);
      for (int i = 0, n = 1 + static_cast<int>(g() % 3); i < n; ++i) word();
      add(keyIns);
    } else if (what < 75) {
      add(keyBackspace, 1 + static_cast<int>(g() % 5));
    } else if (what < 83) {
      add(keyDel, 1 + static_cast<int>(g() % 3));
    } else if (what < 87) {
      add(keyF7);
    } else if (what < 90) {
      add(keyIns);
      add(keyEnter);
      add(keyIns);
    } else if (what < 91) {
      add(keyF2);
    } else {
      add(keyCtrlZ, 1 + static_cast<int>(g() % 2));
      if (g() % 2) add(keyCtrlY);
    }
  }
  return keys;
}

size_t heapInUse() { return mallinfo2().uordblks; }
}  // namespace

static void BM_HistoryHourOfEditing(benchmark::State& state) {
  const std::vector<Key> keys = hourOfEditing();
  const LetterBuffer letter = sampleLetter();
  device().terminal = false;
  resetConsole();
  for (auto _ : state) {
    program().letter = letter;
    device().script.assign(keys.begin(), keys.end());
    try {
      enterEditor();
      state.SkipWithError("the editor returned before reading its keys");
      return;
    } catch (const ScriptEnded&) {
    }
  }
  // What the history really holds on the heap: what freeing it gives back.
  const EditHistory h = program().history;
  const size_t withHistory = heapInUse();
  program().history = EditHistory{};
  const size_t heap = withHistory - heapInUse();
  if (h.undo.empty()) state.SkipWithError("the history took no step");
  state.counters["keys"] = static_cast<double>(keys.size());
  state.counters["steps_kept"] = static_cast<double>(h.undo.size() + h.redo.size());
  state.counters["steps_dropped"] = static_cast<double>(h.droppedSteps);
  state.counters["history_KB"] = static_cast<double>(historyBytes(h)) / 1024;
  state.counters["heap_KB"] = static_cast<double>(heap + sizeof(EditHistory)) / 1024;
}
BENCHMARK(BM_HistoryHourOfEditing)->Unit(benchmark::kMillisecond);

// One command's step on a full letter: the letter packed, compared and the difference kept
// (the cost each editing command adds when the next key comes).
static void BM_HistoryStepOfOneCommand(benchmark::State& state) {
  LetterBuffer letter = sampleLetter();
  EditHistory h;
  startHistory(h, letter);
  const EditCursor cursor;
  int i = 0;
  for (auto _ : state) {
    beforeCommand(h, letter, cursor, EditKind::Command);
    letter.at(1 + i % 150, 30) = static_cast<char>('a' + i % 26);
    ++i;
    benchmark::DoNotOptimize(closeCommand(h, letter, cursor));
  }
}
BENCHMARK(BM_HistoryStepOfOneCommand);
