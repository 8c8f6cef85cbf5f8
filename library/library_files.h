#pragma once
// The library's files: the index of each library, the shared counters file misclet.dat and
// one letter file per letter. Record layouts, the rules for letter file names, and the save
// and delete sequences that keep the files consistent at every moment.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "platform/record_file.h"

constexpr int indexRecordLength = 62;
constexpr int countersRecordLength = 5;
constexpr int titleLength = 50;
constexpr int stemLength = 8;
constexpr int maxLetterNumber = 9999;  // the most digits an 8-character stem has room for

constexpr std::string_view countersFileName = "misclet.dat";
constexpr std::string_view temporaryIndexName = "FI2.LET";   // the new index during a deletion
constexpr std::string_view savedIndexTemp = "INDEX.TMP";    // the new index during a save
constexpr std::string_view letterTemp = "LETTER.TMP";       // the new letter file during a save
constexpr std::string_view countersTemp = "MISCLET.TMP";    // the new counters (program drive)
constexpr std::string_view pendingTemp = "FINISH.TMP";      // the new deletion note (program drive)
// The temporaries a change writes and renames; one left behind is from a killed change.
constexpr std::string_view temporaryNames[] = {temporaryIndexName, savedIndexTemp, letterTemp,
                                               countersTemp, pendingTemp};
// A deletion past its commit point whose last steps are still to be done (program drive).
constexpr std::string_view pendingDeletionName = "LETTERS.FIN";

// A record file that is closed when the procedure using it ends, also when a failure is
// raised part-way, so no file stays open on the way to the error handler.
struct OpenFile {
  RecordFile file;
  explicit OpenFile(RecordFile f) : file(std::move(f)) {}
  OpenFile(const OpenFile&) = delete;
  OpenFile& operator=(const OpenFile&) = delete;
  ~OpenFile() { close(); }
  void close() {
    if (file.fd >= 0) closeRecordFile(file);
    file.fd = -1;
  }
};

// One letter of a library's index: record n is the n-th letter of the list.
struct IndexRecord {
  std::string title = std::string(titleLength, ' ');
  std::string fileStem = std::string(stemLength, ' ');
  int16_t leftOffset = 0;
  int16_t anchorLine = 0;
};

// A library's record in misclet.dat: how many letters it holds and the last number given.
struct LibraryCounters {
  int16_t letterCount = 0;
  int16_t lastNumber = 0;
  uint8_t spareByte = 0;
};

std::string encodeIndexRecord(const IndexRecord& r);
IndexRecord decodeIndexRecord(std::string_view bytes);  // bytes of one record, zero-padded if short
std::string encodeCounters(const LibraryCounters& c);
LibraryCounters decodeCounters(std::string_view bytes);

// The file values of library 1 (standard, program drive) or 2 (personal, data drive).
LibraryContext libraryContextFor(int kind, const Configuration& config);

// Letter file names. A stem the program writes is the library's letterStem, 1 to 4 digits
// without a leading zero, then blanks to 8 characters.
std::string makeStem(std::string_view letterStem, int number);
bool validStem(std::string_view stem, std::string_view letterStem);
// The path of a letter file; a stem the program could not have written raises 53 before
// any path is formed.
std::string letterFileName(const LibraryContext& context, std::string_view fileStem);

RecordFile openIndex(const LibraryContext& context);
RecordFile openCounters();  // misclet.dat on the program drive
RecordFile openLetterFile(std::string_view path);

// Records of a letter file: its length / 73 rounded to the nearest whole number.
long letterLineCount(RecordFile& file);
// Whole 62-byte records the index file holds.
long indexRecordCount(RecordFile& index);
// The counters record of the context's library.
LibraryCounters readCounters(RecordFile& counters, const LibraryContext& context);
// The letters a library lists: its letterCount, but never below 0 and never more than the
// index file holds, so a count left high by an interrupted deletion shows no blank entry.
int listedLetterCount(const LibraryCounters& counters, RecordFile& index);
// How many letters the context's library lists (opens and closes the files it needs).
int libraryLetterCount(const LibraryContext& context);

// The number of a new letter: 1 in an empty library, else lastNumber + 1. A number that
// does not fit a stem (past 9999, or below 1) raises 61: the library is full.
int nextLetterNumber(const LibraryCounters& counters, int listedCount);

// Lines a letter is stored with: up to the last line that is not 73 blanks, at least 1.
int storedLineCount(const LetterBuffer& letter);

// A save: the letter's lines, its title and anchor line; for a loaded letter its record and
// stem, for a new letter neither.
struct SaveRequest {
  bool newLetter = false;
  int letterRecord = 0;
  std::string loadedStem;
  std::string title;
  int16_t anchorLine = 0;
  // The contentFingerprint of the letter file as it was loaded, when known: a file that
  // differs under the lock was saved by another instance meanwhile.
  std::optional<uint64_t> loadedFingerprint;
};

// Where a saved letter now stands in its library.
struct SavedLetter {
  int record = 0;
  std::string fileStem;
};

// Saves and deletions hold the lock of library_lock.h and read the counters and the index
// afresh under it, since another instance of the program may have changed them since this
// one last looked. A letter is known by its title and stem (unique in its library, and never
// changed by a save); its record number is only where it stood when it was read.

// Writes the letter: every file is written to a temporary, flushed and renamed into place,
// and each save has one commit point. A loaded letter is found again by its title and
// loadedStem (when it is gone, deleted meanwhile, 53 and nothing changes); its index record is
// rewritten first, and the rename of its letter file is the commit point. When another
// instance saved the letter after this one loaded it, that version is first kept in a conflict
// file (editor/recovery.h); when it cannot be kept, the save is refused. A new letter is
// written in the order letter file, index record, counters, the counters' rename being its
// commit point; it takes the place after the last letter listed now and the next number whose
// file does not exist and that no listed letter holds. A new letter whose title another
// instance has given a letter meanwhile raises 53. A failure raised means the library lists
// what it listed before; after the commit point nothing is raised.
SavedLetter saveLetterFiles(const LibraryContext& context, const LetterBuffer& letter,
                            int lines, const SaveRequest& request);

// A letter as a screen showed it: its record then, and the title and stem that name it.
struct ListedLetter {
  int record = 0;
  std::string title;
  std::string fileStem;
};
// Removes the letter's index record and its file: the index is rewritten through FI2.LET (the
// commit point), then the counters, and the letter file goes last. A letter no longer listed
// raises 53 and changes nothing. Once the index is renamed the deletion has happened and
// nothing is raised: steps that fail after it are recorded in LETTERS.FIN and finished by the
// next change under the lock.
void deleteLetterFiles(const LibraryContext& context, const ListedLetter& letter);
// Removes the letter that index record `record` names at the moment of the deletion.
void deleteLetterFiles(const LibraryContext& context, int record);

// The records of a letter file's bytes whose mark column holds neither a blank, a paragraph
// end nor a page break. A letter from elsewhere may carry such a byte here and there; a file
// in which most records do (readsAsNoLetter) is not a letter at all, and --check says so.
size_t noLetterLineCount(std::string_view bytes);
bool readsAsNoLetter(std::string_view bytes);

// What a check looks for: the rules every reader relies on, or also the traces an
// interrupted save or deletion leaves (the program reads past them, but a keeper of the
// letters wants to know of them).
enum class CheckDepth { rules, traces };

// Everything that breaks the library's rules, one line each; empty when the library reads
// soundly. The two states an interrupted save or deletion may leave (counters above the
// index, a letter file no record names) are sound and are listed only with
// CheckDepth::traces, as is a missing index. Reads every file read-only and creates nothing.
std::vector<std::string> checkLibrary(const LibraryContext& context,
                                      CheckDepth depth = CheckDepth::rules);
// The counters file itself: missing, or not whole 5-byte records. Read-only too.
std::vector<std::string> checkCountersFile();
// The drives of the package: a drive directory that is missing, temporaries left on a drive.
std::vector<std::string> checkDrives(const Configuration& config);
