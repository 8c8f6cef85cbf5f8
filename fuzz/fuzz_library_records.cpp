// The counters file and the indexes, whatever their bytes: the records decode and encode back
// to the same bytes, the check reports without changing a file, the letter list is drawn and
// walked with keys from the input, and a new letter is saved into whatever the files hold.
// Then a deletion note of the input's last bytes: the next change finishes it or sets it aside,
// and either way no letter the libraries list falls off a list.
//
// Input: one byte for the length of misclet.dat, two for the length of STANDARD.LET, then
// those files, then the keys and choices, then up to 14 bytes of LETTERS.FIN.
#include <filesystem>
#include <map>
#include <vector>

#include "app/program.h"
#include "fuzz/fuzz_support.h"
#include "library/deletion_note.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"

namespace fs = std::filesystem;

namespace {
// Snapshot of file contents keyed by path relative to the working directory, which is the package
// directory by then. Comparing two snapshots shows an added, removed or altered file, but not an
// empty directory.
std::map<std::string, std::string> packageFiles() {
  std::map<std::string, std::string> files;
  for (const auto& e : fs::recursive_directory_iterator(fs::current_path()))
    if (e.is_regular_file()) {
      std::string name = fs::relative(e.path()).string();
      files[name] = readPackageFile(name);
    }
  return files;
}

// Steps through whole records only; a shorter tail at the end of either file is left out.
void checkRoundTrips(const std::string& counters, const std::string& index) {
  for (size_t at = 0; at + indexRecordLength <= index.size(); at += indexRecordLength) {
    std::string record = index.substr(at, indexRecordLength);
    FUZZ_CHECK(encodeIndexRecord(decodeIndexRecord(record)) == record, "an index record did not encode back");
  }
  for (size_t at = 0; at + countersRecordLength <= counters.size(); at += countersRecordLength) {
    std::string record = counters.substr(at, countersRecordLength);
    FUZZ_CHECK(encodeCounters(decodeCounters(record)) == record, "a counters record did not encode back");
  }
}

// The modulo maps each byte to one of 14 entries; Enter, Down and F10 are listed twice and so come
// up more often. Byte 24 gives entry 10, Enter.
Key listKey(uint8_t b) {
  static const Key keys[] = {keyUp, keyDown, keyPgUp, keyPgDn, keyEnter, keyEsc, keyF10,
                             'Y',   'N',     'A',     keyEnter, keyDown, keyF10, keyBackspace};
  return keys[b % (sizeof keys / sizeof keys[0])];
}

// Works on the files as they stand: freshProgram clears memory only. It has to come before the
// library and the keys are set, or it would wipe them. Running out of scripted keys or a raised
// error is an accepted end of the walk.
void walkList(FuzzBytes& in) {
  freshProgram();
  program().library = libraryContextFor(in.byte() & 1 ? personalLibrary : standardLibrary, program().config);
  for (int i = 0, n = in.number(0, 40); i < n; ++i) device().script.push_back(listKey(in.byte()));
  try {
    showLetterList();
  } catch (const ScriptEnded&) {
  } catch (const RaisedError&) {
  }
}

void saveNewLetter(FuzzBytes& in) {
  freshProgram();
  const int kind = in.byte() & 1 ? personalLibrary : standardLibrary;
  const LibraryContext context = libraryContextFor(kind, program().config);
  LetterBuffer letter;
  letter.line(1).replace(0, 5, "Hello");
  SaveRequest request;
  request.newLetter = true;
  request.title = "FUZZED";
  try {
    SavedLetter saved = saveLetterFiles(context, letter, 1, request);
    FUZZ_CHECK(libraryLetterCount(context) == saved.record, "the saved letter is not the last one listed");
    OpenFile index(openIndex(context));
    IndexRecord entry = decodeIndexRecord(getRecord(index.file, saved.record));
    FUZZ_CHECK(entry.fileStem == saved.fileStem && entry.title == textField("FUZZED", titleLength),
               "the saved record does not name the letter");
    FUZZ_CHECK(fileExists(letterFileName(context, saved.fileStem)), "the saved letter has no file");
  } catch (const RaisedError&) {
  }
}
// The listed count of each library, -1 where it cannot be read.
std::vector<int> listedCounts() {
  std::vector<int> counts;
  for (int kind : {standardLibrary, personalLibrary}) {
    try {
      counts.push_back(libraryLetterCount(libraryContextFor(kind, program().config)));
    } catch (const RaisedError&) {
      counts.push_back(-1);
    }
  }
  return counts;
}

void deletionNote(FuzzBytes& in) {
  if (in.empty()) return;
  freshProgram();
  writePackageFile("A/LETTERS.FIN", in.take(14));
  const std::vector<int> before = listedCounts();
  try {
    finishPendingChange();
  } catch (const RaisedError&) {
    return;
  }
  FUZZ_CHECK(listedCounts() == before, "a deletion note made a listed letter fall off the list");
  FUZZ_CHECK(!fileExists("A:LETTERS.FIN"), "a deletion note was neither finished nor set aside");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  const std::string counters = in.take(in.byte());
  const std::string index = in.take(static_cast<size_t>(in.number(0, 65535) % 4096));
  checkRoundTrips(counters, index);

  freshPackage();
  freshProgram();
  writePackageFile("A/misclet.dat", counters);
  writePackageFile("A/STANDARD.LET", index);
  writePackageFile("B/PERSONAL.LET", index.substr(std::min<size_t>(index.size(), 62)));
  for (const char* name : {"A/STND1.LET", "A/STND2.LET", "B/PERS1.LET", "B/PERS3.LET"})
    writePackageFile(name, std::string(73, 'x'));

  const auto before = packageFiles();
  for (int kind : {standardLibrary, personalLibrary}) {
    const LibraryContext context = libraryContextFor(kind, program().config);
    checkLibrary(context, CheckDepth::traces);
    try {
      int count = libraryLetterCount(context);
      FUZZ_CHECK(count >= 0 && static_cast<size_t>(count) * indexRecordLength <= index.size(),
                 "the list counts letters the index does not hold");
    } catch (const RaisedError&) {
    }
  }
  FUZZ_CHECK(packageFiles() == before, "reading the library changed a file");

  walkList(in);
  saveNewLetter(in);
  deletionNote(in);
  return 0;
}
