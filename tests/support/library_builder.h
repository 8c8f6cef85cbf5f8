#pragma once
// A test package with a letter library in it: the index, the counters and the letter files
// written straight as bytes from a list of titles and line texts, and the library read back
// the same way, so tests compare what the program wrote with what they expect.
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "app/program.h"
#include "library/library_files.h"
#include "library/library_lock.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"
#include "support/fixture.h"

// Runs body in a child process that the file layer kills (SIGKILL) right after its n-th file
// operation, or that ends with what body returns when it does fewer. The child's wait status,
// or -1 when it could not be started or waited for.
inline int statusKilledAfter(long n, const std::function<int()>& body) {
  std::fflush(nullptr);
  pid_t child = ::fork();
  if (child < 0) return -1;
  if (child == 0) {
    fileFaults() = FileFaults{};
    fileFaults().killAfter = n;
    ::_exit(body());
  }
  int status = 0;
  return ::waitpid(child, &status, 0) == child ? status : -1;
}

// The code an operation raised, or 0 when it raised none.
inline int raisedCode(const std::function<void()>& f) {
  try {
    f();
  } catch (const RaisedError& e) {
    return e.code;
  }
  return 0;
}

// A letter as a test writes it: the title as stored and its lines (each padded to 73).
struct TestLetter {
  std::string title;
  std::vector<std::string> lines;
};

// A text line of a letter: the text padded to 72 columns, then the mark.
inline std::string textLine(const std::string& text, char mark = ' ') {
  std::string l = text;
  l.resize(72, ' ');
  return l + mark;
}

inline std::string letterBytes(const std::vector<std::string>& lines) {
  std::string bytes;
  for (std::string l : lines) {
    l.resize(73, ' ');
    bytes += l;
  }
  return bytes;
}

inline std::string countersBytes(int count, int last, int spare = 0) {
  return encodeCounters({static_cast<int16_t>(count), static_cast<int16_t>(last),
                         static_cast<uint8_t>(spare)});
}

class LibraryTest : public PackageTest {
 protected:
  void SetUp() override {
    PackageTest::SetUp();
    makePackage();
    PackageSettings s;
    Program& p = program();
    p.config.programDrive = s.programDrive;
    p.config.dataDrive = s.dataDrive;
    p.colours = {s.normalFg, s.normalBg, s.highlightFg, s.highlightBg};
    useLibrary(standardLibrary);
  }

  void useLibrary(int kind) { program().library = libraryContextFor(kind, program().config); }
  const LibraryContext& context() const { return program().library; }

  // The drive directory of the current library ("A/") and of the counters ("A/").
  std::string drive() const { return std::string(1, context().libraryDrive[0]) + "/"; }
  std::string programDrive() const { return std::string(1, program().config.programDrive) + "/"; }

  // Letters numbered 1 to n in the current library; lastNumber defaults to n. The counters
  // record of the other library is left as the file holds it.
  void writeLibrary(const std::vector<TestLetter>& letters, int lastNumber = -1, int spare = 0) {
    std::string index;
    int n = 0;
    for (const TestLetter& l : letters) {
      ++n;
      IndexRecord r;
      r.title = textField(l.title, 50);
      r.fileStem = makeStem(context().letterStem, n);
      index += encodeIndexRecord(r);
      writeFile(drive() + context().letterStem + std::to_string(n) + ".LET", letterBytes(l.lines));
    }
    writeFile(drive() + context().indexFileName, index);
    setCounters(n, lastNumber < 0 ? n : lastNumber, spare);
  }

  // Letters with titles "LETTER 1" .. "LETTER n", each of one line naming it.
  void writeNumberedLibrary(int n) {
    std::vector<TestLetter> letters;
    for (int i = 1; i <= n; ++i)
      letters.push_back({"LETTER " + std::to_string(i), {textLine("Line of letter " + std::to_string(i))}});
    writeLibrary(letters);
  }

  void setCounters(int count, int last, int spare = 0) {
    std::string file = readFile(programDrive() + "misclet.dat");
    size_t at = static_cast<size_t>(context().kind - 1) * 5;
    if (file.size() < at + 5) file.resize(at + 5, '\0');
    file.replace(at, 5, countersBytes(count, last, spare));
    writeFile(programDrive() + "misclet.dat", file);
  }

  // Every file of the package's drives, name -> bytes; not the lock file, which holds nothing
  // and appears with the first change of a library.
  std::map<std::string, std::string> snapshot() const {
    std::map<std::string, std::string> files;
    for (const char* d : {"A", "B"})
      for (const auto& e : std::filesystem::directory_iterator(dir / d))
        if (e.path().filename() != lockFileName) files[std::string(d) + "/" + e.path().filename().string()] =
            readFile(std::string(d) + "/" + e.path().filename().string());
    return files;
  }

  // The letters the library lists, title -> stored bytes of their files, read as the list does.
  std::map<std::string, std::string> listedLetters() const {
    std::map<std::string, std::string> out;
    std::string counters = readFile(programDrive() + "misclet.dat");
    size_t at = static_cast<size_t>(context().kind - 1) * 5;
    LibraryCounters c = decodeCounters(at < counters.size() ? counters.substr(at) : "");
    std::string index = readFile(drive() + context().indexFileName);
    long listed = std::min<long>(c.letterCount, static_cast<long>(index.size() / 62));
    for (long i = 0; i < listed; ++i) {
      IndexRecord r = decodeIndexRecord(index.substr(static_cast<size_t>(i) * 62, 62));
      std::string stem = r.fileStem.substr(0, r.fileStem.find(' '));
      out[r.title] = readFile(drive() + stem + ".LET");
    }
    return out;
  }

  static std::string title50(const std::string& t) { return textField(t, 50); }

  // A letter of one line, and that letter saved as a new letter of the library under title.
  static LetterBuffer oneLine(const std::string& text) {
    LetterBuffer letter;
    letter.clear();
    letter.line(1) = textLine(text);
    return letter;
  }
  SavedLetter saveNew(const std::string& title, const std::string& text) {
    SaveRequest request;
    request.newLetter = true;
    request.title = title50(title);
    return saveLetterFiles(context(), oneLine(text), 1, request);
  }
};
