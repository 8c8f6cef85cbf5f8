// letters_change_bench: one save, new letter or deletion of the personal library of a package,
// timed, with markers around it so that a trace of the process shows which file-system calls
// the change itself made (bench/changes/change_calls.sh counts them).
//
//   letters_change_bench prepare DIR N   a package in DIR (drives A and B) whose personal
//                                        library holds N one-page letters
//   letters_change_bench save|new|delete DIR
//                                        in DIR: save letter 1 as loaded, add a letter, or
//                                        delete the last one; prints the seconds it took
//   letters_change_bench renumber DIR    lastNumber set to the highest number listed, so that
//                                        a library kept at one size by new letters and
//                                        deletions never runs out of numbers
#include <fcntl.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <algorithm>
#include <string>

#include "app/program.h"
#include "library/library_files.h"
#include "platform/files/errors.h"
#include "platform/files/record_file.h"

namespace {

void writeFile(const std::filesystem::path& p, const std::string& bytes) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string lineOf(const std::string& text) {
  std::string l = text;
  l.resize(lineLength, ' ');
  return l;
}

int prepare(const std::filesystem::path& dir, int n) {
  std::filesystem::create_directories(dir / "A");
  std::filesystem::create_directories(dir / "B");
  std::string index;
  for (int i = 1; i <= n; ++i) {
    IndexRecord r;
    r.title = textField("LETTER " + std::to_string(i), titleLength);
    r.fileStem = makeStem("PERS", i);
    index += encodeIndexRecord(r);
    std::string letter;
    for (int line = 1; line <= 20; ++line) letter += lineOf("Line " + std::to_string(line) + " of letter " + std::to_string(i));
    writeFile(dir / "B" / ("PERS" + std::to_string(i) + ".LET"), letter);
  }
  writeFile(dir / "B" / "PERSONAL.LET", index);
  writeFile(dir / "A" / "misclet.dat",
            encodeCounters({}) + encodeCounters({static_cast<int16_t>(n), static_cast<int16_t>(n), 0}));
  return 0;
}

// A call the trace shows and nothing else makes: the change lies between two of them.
void marker(const char* what) {
  ssize_t ignored = ::write(-1, what, 5);
  (void)ignored;
}

LetterBuffer oneLetter(const std::string& text) {
  LetterBuffer letter;
  letter.clear();
  for (int line = 1; line <= 20; ++line) letter.line(line) = lineOf(text + " line " + std::to_string(line));
  return letter;
}

int change(const std::string& what, const std::filesystem::path& dir) {
  std::filesystem::current_path(dir);
  resetProgram();
  Program& p = program();
  p.config.programDrive = 'A';
  p.config.dataDrive = 'B';
  LibraryContext context = libraryContextFor(personalLibrary, p.config);
  int listed = libraryLetterCount(context);
  auto start = std::chrono::steady_clock::now();
  try {
    marker("BEGIN");
    if (what == "save") {
      SaveRequest request;
      request.letterRecord = 1;
      request.loadedStem = makeStem("PERS", 1);
      request.title = textField("LETTER 1", titleLength);
      saveLetterFiles(context, oneLetter("saved"), 20, request);
    } else if (what == "new") {
      SaveRequest request;
      request.newLetter = true;
      request.title = textField("NEW LETTER " + std::to_string(::getpid()), titleLength);
      saveLetterFiles(context, oneLetter("new"), 20, request);
    } else if (what == "delete") {
      deleteLetterFiles(context, listed);
    } else {
      std::fprintf(stderr, "letters_change_bench: save, new or delete\n");
      return 2;
    }
    marker("END..");
  } catch (const RaisedError& e) {
    std::fprintf(stderr, "letters_change_bench: %s failed with error %d\n", what.c_str(), e.code);
    return 1;
  }
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::printf("%.6f\n", seconds);
  return 0;
}

int renumber(const std::filesystem::path& dir) {
  std::filesystem::current_path(dir);
  std::ifstream in("B/PERSONAL.LET", std::ios::binary);
  std::string index((std::istreambuf_iterator<char>(in)), {});
  std::ifstream cin("A/misclet.dat", std::ios::binary);
  std::string counters((std::istreambuf_iterator<char>(cin)), {});
  LibraryCounters c = decodeCounters(counters.substr(countersRecordLength));
  int highest = 0;
  for (int i = 0; i < c.letterCount && (i + 1) * indexRecordLength <= static_cast<int>(index.size()); ++i) {
    std::string stem = decodeIndexRecord(index.substr(static_cast<size_t>(i) * indexRecordLength)).fileStem;
    highest = std::max(highest, std::atoi(stem.substr(4).c_str()));
  }
  c.lastNumber = static_cast<int16_t>(highest);
  writeFile("A/misclet.dat", counters.substr(0, countersRecordLength) + encodeCounters(c));
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 4 && std::string(argv[1]) == "prepare") return prepare(argv[2], std::atoi(argv[3]));
  if (argc == 3 && std::string(argv[1]) == "renumber") return renumber(argv[2]);
  if (argc == 3) return change(argv[1], argv[2]);
  std::fprintf(stderr, "usage: letters_change_bench prepare DIR N | save|new|delete DIR\n");
  return 2;
}
