// Moving a letter between its files and the program's letter: loading it for editing or
// printing, and saving it when the editor is left with F8.
#include <algorithm>
#include <ctime>
#include <optional>
#include <string>

#include "app/program.h"
#include "editor/recovery.h"
#include "editor/replace_question.h"
#include "library/letter_list.h"
#include "library/library_files.h"
#include "library/library_screens.h"
#include "platform/terminal/console.h"
#include "platform/files/errors.h"
#include "platform/process/exit_notes.h"

namespace {
std::string stemLastRead;          // the fileStem of the index record that loadLetter read
uint64_t fingerprintLastRead = 0;  // the content of the letter file it read
}

void loadLetter(int record) {
  Program& p = program();
  p.letterRecord = record;
  IndexRecord entry;
  {
    OpenFile index(openIndex(p.library));
    entry = decodeIndexRecord(getRecord(index.file, record));
  }
  p.letterTitle = entry.title;
  stemLastRead = entry.fileStem;
  OpenFile file(openLetterFile(letterFileName(p.library, entry.fileStem)));
  // Taken from the file the lines come from: a version saved by another instance meanwhile
  // is a different file under the same name and is told apart when this letter is saved.
  fingerprintLastRead = contentFingerprint(file.file);
  // The letter has room for 150 lines; a longer file gives its first 150.
  p.lineCount = static_cast<int>(std::min<long>(letterLineCount(file.file), letterLines));
  for (int i = 1; i <= p.lineCount; ++i) p.letter.line(i) = getRecord(file.file, i);
}

Next openSelectedLetter() {
  Program& p = program();
  loadLetter(p.list.selectedRecord());
  p.loadedStem = stemLastRead;
  p.loadedFingerprint = fingerprintLastRead;
  if (p.lineCount >= 1 && p.letter.at(p.lineCount, 1) == '\0') --p.lineCount;
  for (int i = p.lineCount + 1; i <= letterLines; ++i) p.letter.line(i) = blankLine();
  return Next::Editor;
}

std::optional<Next> saveAndExit() {
  Program& p = program();
  SaveRequest request;
  request.newLetter = p.newLetter;
  request.letterRecord = p.letterRecord;
  request.loadedStem = p.loadedStem;
  request.title = p.letterTitle;
  request.anchorLine = p.editor.anchorLine;
  if (!p.newLetter) request.loadedFingerprint = p.loadedFingerprint;
  SavedLetter saved;
  // Another user's version is only replaced once the user has said so: the save compares
  // under the lock and gives up (changing nothing) on a version nobody agreed to, the question
  // is asked with no lock held, and Enter saves under the lock again. A version that changed
  // once more meanwhile is asked about afresh.
  for (;;) {
    useHighlight();
    printAt(25, 30, "  SAVING AND EXITING  ");
    try {
      saved = saveLetterFiles(p.library, p.letter, storedLineCount(p.letter), request);
    } catch (const RaisedError& e) {
      // The error box's retry starts the program afresh and the letter in memory goes with it:
      // keep it in a recovery file first when the library does not hold it as it is (changed,
      // or a loaded letter another instance deleted meanwhile). The box is the message; a
      // recovery file that cannot be written either changes nothing about the failure reported.
      if (letterHasUnsavedChanges(p.letter) || (!p.newLetter && e.code == errFileNotFound)) {
        std::string kept = writeRecoveryFile(p.letterTitle, p.letter, p.library.kind);
        if (!kept.empty()) {
          noteAtExit("the letter you were saving is kept in " + kept);
          noteAtExit("bring it back with: " + recoverCommand());
        }
      }
      throw;
    }
    if (saved.written) break;
    request.theirsToKeep = saved.theirFingerprint;
    request.keptAt = std::time(nullptr);
    if (!askToReplaceTheirVersion(conflictFileName(request.keptAt, 0))) return std::nullopt;
  }
  if (!saved.theirsKeptIn.empty()) tellTheirVersionOnList(saved.theirsKeptIn);
  // The letter now has its record, like one opened from the list.
  p.newLetter = false;
  p.letterRecord = saved.record;
  p.loadedStem = saved.fileStem;
  return Next::LetterList;
}
