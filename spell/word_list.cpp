// Reading the package's word list, and adding a word to it under the library lock.
#include "spell/word_list.h"

#include "library/file_replacement.h"
#include "library/library_lock.h"
#include "platform/files/errors.h"
#include "platform/files/record_file.h"

namespace {
constexpr long wordListLimit = 8 * 1024 * 1024;
}

std::set<std::string> parseWordList(std::string_view text) {
  std::set<std::string> words;
  size_t start = 0;
  while (start < text.size()) {
    size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    start = end + 1;
    size_t a = line.find_first_not_of(" \t\r");
    if (a == std::string_view::npos) continue;
    size_t b = line.find_last_not_of(" \t\r");
    words.emplace(line.substr(a, b - a + 1));
  }
  return words;
}

std::set<std::string> readWordList() {
  std::string text;
  if (!readWholeFile(wordListName, text, wordListLimit)) return {};
  return parseWordList(text);
}

void addToWordList(const std::string& word) {
  LibraryLock lock;
  // What another user added a moment ago is read under the lock and kept. A list that is
  // there but cannot be read whole is never written over with fewer words.
  std::string text;
  if (nameTaken(wordListName)) {
    if (!readWholeFile(wordListName, text, wordListLimit + 1)) raiseError(errDeviceIO);
    if (static_cast<long>(text.size()) > wordListLimit) raiseError(errDiskFull);
  }
  std::set<std::string> words = parseWordList(text);
  if (!words.insert(word).second) return;
  text.clear();
  for (const std::string& w : words) text += w + "\n";
  replaceFile("", wordListTemp, std::string(wordListName), 1,
              [&](RecordFile& out) { putAllBytes(out, text); });
}
