#pragma once
// The record layouts of the library's files and where they stand: the index of each library,
// the shared counters file misclet.dat and one letter file per letter; the rules for letter
// file names, and the reads every screen and change makes of them.
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/program.h"
#include "platform/files/record_file.h"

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
// A deletion note that did not fit the library when a change found it, set aside unread.
constexpr std::string_view keptNoteName = "KEPT.FIN";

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

// An index file read whole, cut to its whole records (a part record at the end, of a damaged
// or foreign file, names no letter and is left out).
std::string readIndexRecords(RecordFile& index);
// Record n (from 1) of bytes read whole, as getRecord would read it.
IndexRecord indexRecordIn(std::string_view indexBytes, long n);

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

// Where the files stand: the program drive as a drive prefix, a library's index, misclet.dat.
std::string programDrivePrefix();
std::string indexPath(const LibraryContext& context);
std::string countersPath();

// The records of a letter file's bytes whose mark column holds neither a blank, a paragraph
// end nor a page break. A letter from elsewhere may carry such a byte here and there; a file
// in which most records do (readsAsNoLetter) is not a letter at all, and --check says so.
size_t noLetterLineCount(std::string_view bytes);
bool readsAsNoLetter(std::string_view bytes);
