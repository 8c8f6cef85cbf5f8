// A letter file, whatever its bytes and length: the check reads it without changing a file,
// the list opens it into the letter (150 lines of 73 characters at most), the editor shows it
// and takes keys from the input, and F8 writes it back as whole lines.
//
// Input: one byte for the number of keys, the keys, then the letter file.
#include <vector>

#include "app/program.h"
#include "editor/editor.h"
#include "fuzz/fuzz_support.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/files/errors.h"
#include "platform/terminal/keyboard.h"

namespace {
Key editorKey(uint8_t b) {
  static const Key keys[] = {keyUp,  keyDown, keyLeft, keyRight, keyPgUp, keyPgDn, keyHome, keyEnd,
                             keyIns, keyDel,  keyBackspace, keyEnter, keyF1, keyF2, keyF3, keyF5,
                             keyF6,  keyF7,   keyTab,  'a',      ' ',     'Z',     keyF8,  keyEsc};
  constexpr int count = sizeof keys / sizeof keys[0];
  return b < count ? keys[b] : static_cast<Key>(32 + b % 94);
}

void checkLetterShape() {
  for (const std::string& l : program().letter.lines)
    FUZZ_CHECK(l.size() == static_cast<size_t>(lineLength), "a line of the letter is not 73 characters");
  FUZZ_CHECK(program().lineCount >= 0 && program().lineCount <= letterLines, "line count out of range");
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  FuzzBytes in{data, size};
  std::vector<Key> keys;
  for (int i = 0, n = in.byte() % 64; i < n; ++i) keys.push_back(editorKey(in.byte()));
  const std::string letterFile = in.rest();

  freshPackage();
  freshProgram();
  IndexRecord entry;
  entry.title = textField("HOSTILE", titleLength);
  entry.fileStem = makeStem("STND", 1);
  writePackageFile("A/STANDARD.LET", encodeIndexRecord(entry));
  writePackageFile("A/misclet.dat", encodeCounters({1, 1, 0}));
  writePackageFile("A/STND1.LET", letterFile);

  Program& p = program();
  p.library = libraryContextFor(standardLibrary, p.config);
  checkLibrary(p.library, CheckDepth::traces);
  FUZZ_CHECK(readPackageFile("A/STND1.LET") == letterFile, "the check changed the letter file");

  p.list.pageTop = 1;
  p.list.selectedRow = 6;
  try {
    FUZZ_CHECK(openSelectedLetter() == Next::Editor, "an opened letter does not go to the editor");
    checkLetterShape();
    for (Key k : keys) device().script.push_back(k);
    enterEditor();
    checkLetterShape();
    // Left with F8: the file now holds what the editor wrote.
    const std::string saved = readPackageFile("A/STND1.LET");
    if (saved != letterFile)
      FUZZ_CHECK(saved.size() % lineLength == 0 && saved.size() <= letterLines * lineLength,
                 "the saved letter is not whole lines");
  } catch (const ScriptEnded&) {
    checkLetterShape();
  } catch (const RaisedError&) {
  }
  return 0;
}
