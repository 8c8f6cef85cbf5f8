// Letters other than the one in the editor: found by title to be inserted, and the editor's
// letter saved as a new one (see other_letters.h).
#include "library/other_letters.h"

#include <algorithm>

#include "editor/recovery.h"
#include "library/library_files.h"
#include "library/stranded_index.h"
#include "platform/files/errors.h"
#include "platform/process/exit_notes.h"
#include "platform/terminal/console.h"

namespace {
// The index records of a library as the list reads them.
std::vector<IndexRecord> listedRecords(const LibraryContext& context) {
  LibraryCounters c;
  {
    OpenFile counters(openCounters());
    c = readCounters(counters.file, context);
  }
  std::vector<IndexRecord> out;
  if (c.letterCount <= 0) return out;
  placeStrandedIndex(context);
  OpenFile index(openIndex(context));
  const int listed = listedLetterCount(c, index.file);
  for (int i = 1; i <= listed; ++i) out.push_back(decodeIndexRecord(getRecord(index.file, i)));
  return out;
}
}  // namespace

std::vector<FoundLetter> lettersTitled(const std::string& title) {
  std::vector<FoundLetter> found;
  for (int kind : {standardLibrary, personalLibrary})
    for (const IndexRecord& r : listedRecords(libraryContextFor(kind, program().config)))
      if (r.title == title) found.push_back({kind, r});
  return found;
}

std::vector<std::string> linesOfLetter(const FoundLetter& letter) {
  const LibraryContext context = libraryContextFor(letter.kind, program().config);
  OpenFile file(openLetterFile(letterFileName(context, letter.entry.fileStem)));
  const int count = static_cast<int>(std::min<long>(letterLineCount(file.file), letterLines));
  std::vector<std::string> lines;
  for (int i = 1; i <= count; ++i) {
    std::string l = getRecord(file.file, i);
    l.resize(lineLength, ' ');
    lines.push_back(l);
  }
  // A last record that begins with byte 0 is the end of the file, as loading takes it.
  if (!lines.empty() && lines.back()[0] == '\0') lines.pop_back();
  while (!lines.empty() && isBlankLine(lines.back())) lines.pop_back();
  return lines;
}

bool titleInUse(const LibraryContext& context, const std::string& title) {
  for (const IndexRecord& r : listedRecords(context))
    if (r.title == title) return true;
  return false;
}

bool saveLetterAs(const std::string& title) {
  Program& p = program();
  const LibraryContext personal = libraryContextFor(personalLibrary, p.config);
  if (titleInUse(personal, title)) return false;
  SaveRequest request;
  request.newLetter = true;
  request.title = title;
  request.anchorLine = p.editor.anchorLine;
  SavedLetter saved;
  try {
    saved = saveLetterFiles(personal, p.letter, storedLineCount(p.letter), request);
  } catch (const RaisedError&) {
    // As for F8: the error box's retry starts the program afresh, so a letter the library
    // does not hold as it is goes to a recovery file first.
    if (letterHasUnsavedChanges(p.letter)) {
      std::string kept = writeRecoveryFile(title, p.letter, personalLibrary);
      if (!kept.empty()) {
        noteAtExit("the letter you were saving is kept in " + kept);
        noteAtExit("bring it back with: " + recoverCommand());
      }
    }
    throw;
  }
  // The editor goes on with the new letter, as if it had been opened from the personal list.
  p.library = personal;
  p.letterTitle = title;
  p.newLetter = false;
  p.letterRecord = saved.record;
  p.loadedStem = saved.fileStem;
  // What the letter file now holds, known without reading it again: past the save's commit
  // point nothing may fail.
  std::string bytes;
  for (int i = 1; i <= storedLineCount(p.letter); ++i) bytes += p.letter.line(i);
  p.loadedFingerprint = bytesFingerprint(bytes);
  p.storedLetter = p.letter;
  return true;
}
