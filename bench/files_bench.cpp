// A 150-record letter file: the record service alone, and loading and saving through the
// library, which add the index record and the safe replacement of the file.
#include <exception>
#include <fstream>
#include <iterator>
#include <string>

#include "app/program.h"
#include "bench_support.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "platform/files/record_file.h"

namespace {
std::string failureText(const char* what) {
  try {
    throw;
  } catch (const RaisedError& e) {
    return std::string(what) + ": error " + std::to_string(e.code) + " at line " + std::to_string(e.place);
  } catch (const std::exception& e) {
    return std::string(what) + ": " + e.what();
  } catch (...) {
    return std::string(what) + ": unknown failure";
  }
}

std::string letterFileBytes(const LetterBuffer& letter, int lines) {
  std::string bytes;
  for (int n = 1; n <= lines; ++n) bytes += letter.line(n);
  return bytes;
}

std::string fileBytes(const char* name) {
  std::ifstream in(name, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Writes the personal library with one letter of 150 lines straight to the files, so that
// loading has something to read whatever state the library code is in.
void writePersonalLibraryWithOneLetter(const LetterBuffer& letter, int lines = letterLines) {
  std::string index = textField("QUARTERLY ORDER CONFIRMATION", 50) + textField("PERS1", 8);
  index += std::string(4, '\0');
  writePackageFile("B/PERSONAL.LET", index);
  // Record 1 (standard library) empty; record 2: one letter, last number 1.
  writePackageFile("A/misclet.dat", std::string(5, '\0') + std::string("\x01\x00\x01\x00\x00", 5));
  writePackageFile("B/PERS1.LET", letterFileBytes(letter, lines));
}

void choosePersonalLibrary() { program().library = libraryContextFor(personalLibrary, program().config); }
}  // namespace

static void BM_RecordFilePut150(benchmark::State& state) {
  const LetterBuffer letter = sampleLetter();
  try {
    for (auto _ : state) {
      RecordFile file = openRecordFile("B:BENCH.LET", lineLength);
      for (int n = 1; n <= letterLines; ++n) putRecord(file, n, letter.line(n));
      closeRecordFile(file);
    }
  } catch (...) {
    state.SkipWithError(failureText("record file").c_str());
    return;
  }
  if (fileBytes("B/BENCH.LET") != letterFileBytes(letter, letterLines))
    state.SkipWithError("the file does not hold the 150 records");
}
BENCHMARK(BM_RecordFilePut150)->UseRealTime();

static void BM_RecordFileGet150(benchmark::State& state) {
  const LetterBuffer letter = sampleLetter();
  LetterBuffer read;
  try {
    RecordFile file = openRecordFile("B:BENCH.LET", lineLength);
    for (int n = 1; n <= letterLines; ++n) putRecord(file, n, letter.line(n));
    closeRecordFile(file);
    for (auto _ : state) {
      file = openRecordFile("B:BENCH.LET", lineLength);
      for (int n = 1; n <= letterLines; ++n) read.line(n) = getRecord(file, n);
      closeRecordFile(file);
    }
  } catch (...) {
    state.SkipWithError(failureText("record file").c_str());
    return;
  }
  if (read.lines != letter.lines) state.SkipWithError("the records read back differ from those written");
}
BENCHMARK(BM_RecordFileGet150)->UseRealTime();

static void BM_LoadLetter150(benchmark::State& state) {
  const LetterBuffer letter = sampleLetter();
  writePersonalLibraryWithOneLetter(letter);
  choosePersonalLibrary();
  try {
    program().letter.clear();
    loadLetter(1);
    if (program().lineCount != letterLines || program().letter.lines != letter.lines) {
      state.SkipWithError("loadLetter did not read the 150 lines (the library is not built yet?)");
      return;
    }
    for (auto _ : state) loadLetter(1);
  } catch (...) {
    state.SkipWithError(failureText("loading").c_str());
  }
}
BENCHMARK(BM_LoadLetter150)->UseRealTime();

// Saving a loaded letter: a new letter file of 150 records replaces the old one, and its index
// record is written again. Every file is flushed to the disk, so the disk sets the pace.
static void BM_SaveLetter150(benchmark::State& state) {
  const LetterBuffer letter = sampleLetter();
  writePersonalLibraryWithOneLetter(LetterBuffer{}, 1);
  choosePersonalLibrary();
  SaveRequest request;
  request.letterRecord = 1;
  request.loadedStem = "PERS1   ";
  request.title = "QUARTERLY ORDER CONFIRMATION";
  try {
    const int lines = storedLineCount(letter);
    saveLetterFiles(program().library, letter, lines, request);
    if (fileBytes("B/PERS1.LET") != letterFileBytes(letter, letterLines)) {
      state.SkipWithError("saveLetterFiles did not write the 150 records");
      return;
    }
    for (auto _ : state) benchmark::DoNotOptimize(saveLetterFiles(program().library, letter, lines, request));
  } catch (...) {
    state.SkipWithError(failureText("saving").c_str());
  }
}
BENCHMARK(BM_SaveLetter150)->UseRealTime();
