// letters-spell: the spelling helper. The program starts it on the first spelling check of a
// run and keeps it until it ends, so that hunspell and its dictionary are loaded only by those
// who check their spelling. It runs in a session of its own with no terminal.
//
//   letters-spell AFF DIC
//
// It loads the dictionary, says "ready ENCODING" (or "failed REASON" and ends) on standard
// output, then answers one line for each line it reads on standard input:
//   w WORD      "+" when the dictionary knows the word, else "-" followed by a tab and each
//               suggestion, tab-separated.
// Words and suggestions travel as UTF-8 whatever the dictionary's own encoding (its SET
// line): the helper converts them on the way in and out. It ends at the end of its input.
#include <hunspell.hxx>
#include <iconv.h>

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Converts between two encodings; false when a character has no form in the target.
struct Converter {
  iconv_t cd = reinterpret_cast<iconv_t>(-1);
  bool identity = false;
  Converter(const std::string& to, const std::string& from) {
    identity = to == from;
    if (!identity) cd = ::iconv_open(to.c_str(), from.c_str());
  }
  ~Converter() {
    if (cd != reinterpret_cast<iconv_t>(-1)) ::iconv_close(cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool usable() const { return identity || cd != reinterpret_cast<iconv_t>(-1); }
  bool convert(const std::string& in, std::string& out) {
    if (identity) {
      out = in;
      return true;
    }
    out.clear();
    std::string input = in;
    char* inPtr = input.data();
    size_t inLeft = input.size();
    char buffer[1024];
    ::iconv(cd, nullptr, nullptr, nullptr, nullptr);
    while (inLeft > 0) {
      char* outPtr = buffer;
      size_t outLeft = sizeof buffer;
      size_t rc = ::iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft);
      out.append(buffer, static_cast<size_t>(outPtr - buffer));
      if (rc == static_cast<size_t>(-1) && errno != E2BIG) return false;
    }
    return true;
  }
};

// iconv's name for the encoding a SET line gives.
std::string iconvName(std::string set) {
  for (char& c : set) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  if (set.empty()) return "ISO-8859-1";  // hunspell's own default without a SET line
  if (set == "UTF8") return "UTF-8";
  if (set.rfind("ISO8859-", 0) == 0) return "ISO-8859-" + set.substr(8);
  if (set == "MICROSOFT-CP1251") return "CP1251";
  return set;
}

bool readable(const char* path) {
  std::ifstream f(path);
  return f.good();
}

}  // namespace

int main(int argc, char** argv) {
  std::ios::sync_with_stdio(false);
  if (argc != 3) {
    std::cerr << "usage: letters-spell AFF DIC\n";
    return 2;
  }
  if (!readable(argv[1]) || !readable(argv[2])) {
    std::cout << "failed the dictionary's files cannot be read" << std::endl;
    return 1;
  }
  auto speller = std::make_unique<Hunspell>(argv[1], argv[2]);
  const char* set = speller->get_dic_encoding();
  const std::string encoding = iconvName(set != nullptr ? set : "");
  Converter in(encoding, "UTF-8"), out("UTF-8", encoding);
  if (!in.usable() || !out.usable()) {
    std::cout << "failed the dictionary's encoding " << encoding << " is unknown here" << std::endl;
    return 1;
  }
  std::cout << "ready " << encoding << std::endl;

  std::string line, word, suggestion;
  while (std::getline(std::cin, line)) {
    if (line.size() < 2 || line.compare(0, 2, "w ") != 0) {
      std::cout << "?" << std::endl;
      continue;
    }
    // A word with a letter the dictionary's encoding lacks is none of its words.
    if (!in.convert(line.substr(2), word) || word.empty()) {
      std::cout << "-" << std::endl;
      continue;
    }
    if (speller->spell(word)) {
      std::cout << "+" << std::endl;
      continue;
    }
    std::string answer = "-";
    for (const std::string& s : speller->suggest(word)) {
      if (!out.convert(s, suggestion)) continue;
      if (suggestion.find_first_of("\t\n") != std::string::npos) continue;
      answer += '\t';
      answer += suggestion;
    }
    std::cout << answer << std::endl;
  }
  return 0;
}
