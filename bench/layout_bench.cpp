// Reformatting and justifying a full letter (F5 and F6 work on all 150 lines every time).
#include "bench_support.h"

// Restoring the letter before each pass is part of every timing below; this is its cost.
static void BM_RestoreLetter(benchmark::State& state) {
  const LetterBuffer original = sampleLetter();
  LetterBuffer letter;
  for (auto _ : state) {
    letter = original;
    benchmark::DoNotOptimize(letter);
  }
}
BENCHMARK(BM_RestoreLetter);

#if __has_include("editor/layout.h")
#include "editor/layout.h"

static void BM_ReformatLetter(benchmark::State& state) {
  const LetterBuffer original = sampleLetter();
  LetterBuffer letter;
  int16_t anchorLine = 10;
  for (auto _ : state) {
    letter = original;
    anchorLine = 10;
    benchmark::DoNotOptimize(reformatLetter(letter, anchorLine));
    benchmark::ClobberMemory();
  }
  if (lineText(letter, 1) == lineText(original, 1)) state.SkipWithError("reformatLetter left the letter as it was");
}
BENCHMARK(BM_ReformatLetter);

static void BM_JustifyLetter(benchmark::State& state) {
  LetterBuffer refilled = sampleLetter();
  int16_t anchorLine = 10;
  const int lastLine = reformatLetter(refilled, anchorLine) - 1;
  LetterBuffer letter;
  for (auto _ : state) {
    letter = refilled;
    justifyLetter(letter, lastLine);
    benchmark::ClobberMemory();
  }
  if (letter.lines == refilled.lines) state.SkipWithError("justifyLetter left the letter as it was");
}
BENCHMARK(BM_JustifyLetter);
#endif
