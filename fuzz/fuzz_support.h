#pragma once
// What every fuzz target shares: a package directory of its own to work in, the program's
// state made fresh for each input, and a reader that takes the input apart into choices.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "editor/letter_buffer.h"

// The input as a stream of choices; once it is used up every choice reads as 0.
struct FuzzBytes {
  const uint8_t* data;
  size_t size;
  size_t at = 0;

  bool empty() const { return at >= size; }
  uint8_t byte() { return at < size ? data[at++] : 0; }
  // A number from lo to hi (inclusive), from one or two bytes.
  int number(int lo, int hi) {
    unsigned span = static_cast<unsigned>(hi - lo) + 1;
    unsigned v = byte();
    if (span > 256) v = v << 8 | byte();
    return lo + static_cast<int>(v % span);
  }
  // Up to n bytes (fewer at the end of the input).
  std::string take(size_t n) {
    size_t k = at + n <= size ? n : size - at;
    std::string out(reinterpret_cast<const char*>(data + at), k);
    at += k;
    return out;
  }
  std::string rest() { return take(size - at); }
  // Bytes up to the next occurrence of `separator` (which is skipped), or to the end.
  std::string part(std::string_view separator);
};

// A letter from the input: a byte for the number of lines, then for each line a kind byte
// (a top-of-page line, a blank line, or text ending a paragraph or not) and, for text, up to
// 72 bytes up to a byte 0xFF, each made a character of the letter by `character`.
LetterBuffer fuzzLetter(FuzzBytes& in, char (*character)(uint8_t));

// Makes (once) a private package directory under $TMPDIR and works in it from then on; it
// is removed when the fuzzer exits normally. The working directory changes, so the corpus and
// artifact paths given to a fuzzer must be absolute.
void enterFuzzPackage();
// Every file of the package gone, then the standard init.dat (drives A and B), srch.dat and
// the two drive directories written afresh.
void freshPackage();
// The program's state as at a first start: program, memory screen, keyboard, traps, file
// faults and the help window.
void freshProgram();
// A file of the package, relative to its directory ("A/STANDARD.LET").
void writePackageFile(const std::string& name, std::string_view bytes);
std::string readPackageFile(const std::string& name);

// Stops the fuzzer with a message when a property the program promises does not hold.
[[noreturn]] void fuzzFailure(const std::string& what);
#define FUZZ_CHECK(condition, what) \
  do {                              \
    if (!(condition)) fuzzFailure(what); \
  } while (0)

std::string standardInitDat();     // 30 bytes: drives A and B, the demo package's colours
std::string standardSrchDat(int returnLevel = 1);  // 80 bytes
