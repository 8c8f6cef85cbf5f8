// What the spelling check reads from outside the program, whatever its bytes: a spelling.conf,
// a word list, a dictionary's suggestions (UTF-8 or not), and a letter with a replacement put
// into it. The settings name only valid dictionaries, words come back without line ends or
// blanks around them, the code page and UTF-8 convert back and forth, and a replacement keeps
// every line 73 characters and every character of the letter but the word's.
//
// Input: a letter's text (lines separated by newlines) up to a 0 byte, then a suggestion up to
// the next 0 byte, then choices (which word, the replacement's length); the whole input is also
// read as a spelling.conf and a word list.
#include <algorithm>

#include "fuzz/fuzz_support.h"
#include "spell/dictionary.h"
#include "spell/spell_text.h"
#include "spell/word_list.h"

namespace {
size_t nonBlank(const LetterBuffer& l) {
  size_t n = 0;
  for (const std::string& line : l.lines)
    n += static_cast<size_t>(std::count_if(line.begin(), line.begin() + textColumns, [](char c) { return c != ' '; }));
  return n;
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string whole(reinterpret_cast<const char*>(data), size);
  SpellingConf conf = parseSpellingConf(whole);
  if (conf.dictionary) FUZZ_CHECK(validDictionaryName(*conf.dictionary), "a spelling.conf names an invalid dictionary");
  for (const std::string& w : parseWordList(whole)) {
    FUZZ_CHECK(!w.empty() && w.find('\n') == std::string::npos, "a word of the list holds a line end");
    FUZZ_CHECK(w.front() != ' ' && w.back() != ' ', "a word of the list keeps blanks around it");
  }

  FuzzBytes in{data, size};
  const std::string text = in.part(std::string_view("\0", 1));
  const std::string suggestion = in.part(std::string_view("\0", 1));
  if (std::optional<std::string> cp = utf8ToCodePage(suggestion))
    FUZZ_CHECK(codePageToUtf8(*cp) == suggestion, "a suggestion does not come back from the code page");
  std::optional<std::string> letters = inCodePageLetters(suggestion);
  (void)rightInCodePageLetters(letters.value_or(""), {suggestion});
  for (const std::string& s : offeredSuggestions("x", {suggestion}))
    FUZZ_CHECK(s.size() <= static_cast<size_t>(longestReplacement), "an offered suggestion is too long");

  LetterBuffer letter;
  size_t start = 0;
  for (int n = 1; n <= letterLines && start <= text.size(); ++n) {
    size_t end = std::min(text.find('\n', start), text.size());
    std::string line = text.substr(start, end - start).substr(0, lineLength);
    line.resize(lineLength, ' ');
    letter.line(n) = line;
    start = end + 1;
  }
  std::vector<WordSpan> words;
  for (int n = 1; n <= letterLines; ++n)
    for (const WordSpan& w : wordsOfLine(letter, n)) {
      FUZZ_CHECK(w.column >= 1 && w.length >= 1 && w.column + w.length - 1 <= textColumns, "a word outside the text");
      words.push_back(w);
    }
  if (words.empty()) return 0;
  const WordSpan w = words[static_cast<size_t>(in.number(0, static_cast<int>(words.size()) - 1))];
  std::string replacement(static_cast<size_t>(in.number(1, longestReplacement)), 'r');
  const LetterBuffer before = letter;
  const size_t had = nonBlank(letter);
  int16_t anchor = static_cast<int16_t>(in.number(0, letterLines));
  Replaced r = replaceWord(letter, w, replacement, anchor);
  for (const std::string& line : letter.lines) FUZZ_CHECK(line.size() == lineLength, "a line is not 73 characters");
  if (!r.done) {
    FUZZ_CHECK(letter.lines == before.lines, "a refused replacement changed the letter");
    return 0;
  }
  FUZZ_CHECK(nonBlank(letter) == had - static_cast<size_t>(w.length) + replacement.size(),
             "a replacement lost or made characters besides the word's");
  FUZZ_CHECK(r.after.line >= 1 && r.after.line <= letterLines, "the place after the replacement is outside the letter");
  return 0;
}
