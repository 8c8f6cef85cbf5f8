// `--check`: the library's rules and the traces of interrupted changes, read-only.
#include "library/library_check.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <optional>
#include <set>

#include "library/deletion_note.h"
#include "library/library_lock.h"
#include "library/stranded_index.h"
#include "platform/files/errors.h"
#include "platform/process/own_command.h"

namespace {

bool isDigit(char c) { return c >= '0' && c <= '9'; }

int stemNumber(std::string_view stem, std::string_view letterStem) {
  int n = 0;
  for (char c : stem.substr(letterStem.size())) {
    if (!isDigit(c)) break;
    n = n * 10 + (c - '0');
  }
  return n;
}

std::string inCapitals(std::string_view s) {
  std::string out(s);
  for (char& c : out)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return out;
}

// A name, in capitals, of the form a letter file of this stem has: the stem, digits, ".LET".
bool isLetterFileOf(std::string_view upper, std::string_view letterStem) {
  constexpr std::string_view suffix = ".LET";
  if (upper.size() <= letterStem.size() + suffix.size() || !upper.starts_with(letterStem) ||
      !upper.ends_with(suffix))
    return false;
  std::string_view digits = upper.substr(letterStem.size(), upper.size() - letterStem.size() - suffix.size());
  return std::all_of(digits.begin(), digits.end(), isDigit);
}

// The directory of a drive, or nothing when the drive is missing. Reads nothing but names.
std::optional<std::filesystem::path> driveDirectory(const std::string& drive) {
  try {
    return std::filesystem::path(hostPathOf(drive + std::string(countersFileName))).parent_path();
  } catch (const RaisedError&) {
    return std::nullopt;
  }
}

bool driveExists(const std::string& drive) { return driveDirectory(drive).has_value(); }

// The names of everything on a drive (files, directories, FIFOs, links), sorted.
std::vector<std::string> driveEntryNames(const std::string& drive) {
  std::vector<std::string> names;
  std::optional<std::filesystem::path> directory = driveDirectory(drive);
  if (!directory) return names;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(*directory, ec))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// A name, in capitals, of a record file the program reads on this drive (the counters, the
// chaining record, the disk number, an index); letter files are checked with their library.
bool isRecordFileName(const std::string& upper, bool programDrive, bool dataDrive) {
  if (programDrive && (upper == inCapitals(countersFileName) || upper == "SRCH.DAT" ||
                       upper == "DISKID" || upper == "STANDARD.LET"))
    return true;
  return dataDrive && upper == "PERSONAL.LET";
}

// What stands at a name where a plain file should, said as a check says it.
std::string notAFile(const std::string& path) {
  switch (entryKind(path)) {
    case EntryKind::directory: return "is a directory, not a file";
    case EntryKind::fifo: return "is a FIFO, not a file";
    case EntryKind::link: return "is a link to " + linkTarget(path) + ", not a file";
    case EntryKind::missing: return "is missing";
    default: return "is a device or socket, not a file";
  }
}

// What is wrong with a listed letter's file and what a user can do about it, said after the
// file's name; empty when the file is a letter the program reads as it wrote it.
std::string letterFileTrouble(const std::string& path) {
  EntryKind kind = entryKind(path);
  if (kind == EntryKind::link)
    return "is a link to " + linkTarget(path) + ": opening the letter reads that file, and saving "
           "it puts a file of its own in the link's place; put the letter file itself there";
  if (kind == EntryKind::missing)
    return "is missing: restore it from a backup, or delete the letter (F10 on the list removes its "
           "entry); opening the letter makes it anew, empty";
  if (kind != EntryKind::file) return notAFile(path) + ": the letter can be neither opened nor deleted until it is removed";
  std::string bytes;
  constexpr long letterLimit = (letterLines + 1L) * lineLength;
  readWholeFile(path, bytes, letterLimit);
  if (bytes.size() >= static_cast<size_t>(letterLimit))
    return "holds more than 150 lines: the letter opens with its first 150, and saving it keeps only those";
  if (bytes.size() % lineLength != 0)
    return "is not whole 73-byte records: the part line at the end is read only when it holds half a "
           "line or more, and saving the letter writes whole records";
  size_t records = bytes.size() / lineLength;
  size_t bad = noLetterLineCount(bytes);
  if (readsAsNoLetter(bytes))
    return ": " + std::to_string(bad) + " of its " + std::to_string(records) +
           " records are no letter lines (their mark column holds neither blank, paragraph end nor "
           "page break): the file holds something other than a letter; restore it from a backup";
  // Bytes a printer takes as controls (line ends, form feeds, carriage returns, ...) in the text
  // columns: the program never stores them there (byte 1 is the anchor mark, byte 0 a blank).
  size_t controls = 0, firstRecord = 0, firstColumn = 0;
  for (size_t r = 0; r < records; ++r)
    for (size_t c = 0; c < static_cast<size_t>(textColumns); ++c) {
      auto b = static_cast<unsigned char>(bytes[r * lineLength + c]);
      if ((b >= 2 && b < 32) || b == 127) {
        if (controls++ == 0) firstRecord = r + 1, firstColumn = c + 1;
      }
    }
  if (controls > 0)
    return "is damaged: " + std::to_string(controls) + " character" + (controls == 1 ? "" : "s") +
           " of its text (the first on line " + std::to_string(firstRecord) + ", column " +
           std::to_string(firstColumn) + ") " + (controls == 1 ? "is a printer's control" : "are printer's controls") +
           ", which LPT1 takes as line ends or page breaks; open the letter and delete " +
           (controls == 1 ? "it" : "them");
  return {};
}
std::string printable(std::string_view s) {
  std::string out = "\"";
  for (unsigned char c : s) {
    if (c >= 32 && c < 127) {
      out += static_cast<char>(c);
    } else {
      static const char hex[] = "0123456789ABCDEF";
      out += "\\x";
      out += hex[c >> 4];
      out += hex[c & 15];
    }
  }
  return out + "\"";
}

// Why the deletion note at `path` would not be acted on as the library stands, in a few words;
// empty when it fits (or names a deletion that did not happen, which is only removed).
std::string noteMisfit(const std::string& path, const Configuration& config) {
  std::string bytes;
  readWholeFile(path, bytes, 64);
  std::optional<PendingDeletion> d = decodePending(bytes);
  if (!d) return "it is not a note the program wrote";
  LibraryContext context = libraryContextFor(d->kind, config);
  std::string index, counters;
  readWholeFile(context.libraryDrive + context.indexFileName, index, (INT16_MAX + 1L) * indexRecordLength);
  index.resize(index.size() / indexRecordLength * indexRecordLength);
  readWholeFile(countersPath(), counters, 64 * 1024);
  size_t at = static_cast<size_t>(context.kind - 1) * countersRecordLength;
  LibraryCounters numbers = decodeCounters(at < counters.size() ? std::string_view(counters).substr(at) : "");
  long held = static_cast<long>(index.size() / indexRecordLength);
  for (long i = 1; i <= std::min<long>(d->countBefore, held); ++i)
    if (indexRecordIn(index, i).fileStem == d->fileStem) return {};
  if (noteFits(*d, context, index, numbers)) return {};
  return "it names " + printable(d->fileStem) + " of " + context.indexFileName + ", " +
         std::to_string(d->countBefore) + " letters before and " + std::to_string(d->countAfter) +
         " after; the index holds " + std::to_string(held);
}

// True when `path` is the FI2.LET that a library's missing index was left as (said with that
// library, not as a leftover).
bool strandedIn(const Configuration& config, const std::string& path) {
  for (int kind : {standardLibrary, personalLibrary}) {
    const std::string stranded = strandedIndexPath(libraryContextFor(kind, config));
    if (!stranded.empty() && inCapitals(stranded) == inCapitals(path)) return true;
  }
  return false;
}

}  // namespace

std::vector<std::string> checkLibrary(const LibraryContext& context, CheckDepth depth) {
  std::vector<std::string> problems;
  const std::string where = context.libraryTitle.empty() ? context.indexFileName
                                                         : context.libraryTitle;
  auto problem = [&](const std::string& text) { problems.push_back(where + ": " + text); };
  const bool traces = depth == CheckDepth::traces;
  const std::string counters = countersPath();
  const std::string indexName = indexPath(context);

  std::string countersBytes;
  readWholeFile(counters, countersBytes, 64 * 1024);
  std::string record;
  size_t offset = static_cast<size_t>(context.kind - 1) * countersRecordLength;
  if (offset < countersBytes.size()) record = countersBytes.substr(offset, countersRecordLength);
  LibraryCounters numbers = decodeCounters(record);
  if (numbers.letterCount < 0)
    problem(counters + ": letterCount " + std::to_string(numbers.letterCount) +
            " is negative, so the library lists no letter: restore " + counters +
            " from a backup (the letter files are kept)");

  std::string index;
  constexpr long indexLimit = (INT16_MAX + 1L) * indexRecordLength;
  long listed = 0;
  std::set<std::string> named;  // letter file names the listed records give, in capitals
  if (numbers.letterCount > 0) {
    EntryKind kind = entryKind(indexName);
    bool indexRead = readWholeFile(indexName, index, indexLimit);
    // An index left as FI2.LET is checked as the index it is about to become.
    const std::string stranded = indexRead ? std::string() : strandedIndexPath(context);
    if (!stranded.empty()) readWholeFile(stranded, index, indexLimit);
    long held = static_cast<long>(index.size() / indexRecordLength);
    if (kind != EntryKind::missing && !indexRead) {
      problem(indexName + " " + notAFile(indexName) + ": the library cannot be read until it is removed");
    } else if (!stranded.empty()) {
      problem(indexName + " is missing and " + stranded + " holds its list (a deletion stopped before "
              "its last step): the next run that opens the library puts " + stranded + " in its place");
    } else if (traces && !indexRead) {
      problem(indexName + " is missing, yet " + counters + " counts " +
              std::to_string(numbers.letterCount) +
              " letters: restore it from a backup (the letter files are kept)");
    } else if (traces && numbers.letterCount > held) {
      problem(counters + " counts " + std::to_string(numbers.letterCount) + " letters, " +
              indexName + " holds " + std::to_string(held) +
              " records: the list shows " + std::to_string(held) + "; the next new letter or deletion brings the count in line");
    }
    if (index.size() % indexRecordLength != 0 && index.size() < static_cast<size_t>(indexLimit))
      problem(indexName + ": " + std::to_string(index.size()) +
              " bytes are not whole 62-byte records: the part record at the end is not listed, and "
              "the next save leaves it out");
    listed = std::min<long>(numbers.letterCount, held);
    if (numbers.lastNumber < 1 || numbers.lastNumber > maxLetterNumber)
      problem(counters + ": lastNumber " + std::to_string(numbers.lastNumber) +
              " is not a letter number: new letters are refused as disk full until " + counters +
              " is restored from a backup");
  }

  std::map<std::string, long> titles, stems;
  for (long i = 1; i <= listed; ++i) {
    IndexRecord entry = decodeIndexRecord(
        std::string_view(index).substr(static_cast<size_t>(i - 1) * indexRecordLength,
                                       indexRecordLength));
    std::string at = indexName + " record " + std::to_string(i) + ": ";
    if (auto [it, fresh] = titles.emplace(entry.title, i); !fresh)
      problem(at + "title " + printable(entry.title) + " is also record " +
              std::to_string(it->second) + ": the list shows both; delete one of them");
    if (!validStem(entry.fileStem, context.letterStem)) {
      problem(at + "stem " + printable(entry.fileStem) +
              " is not a letter file name: the letter can be neither opened nor deleted; restore " +
              indexName + " from a backup");
      continue;
    }
    std::string path = letterFileName(context, entry.fileStem);
    if (auto [it, fresh] = stems.emplace(entry.fileStem, i); !fresh)
      problem(at + "stem " + printable(entry.fileStem) + " is also record " +
              std::to_string(it->second) + ": both open " + path + ", and deleting either deletes it");
    if (stemNumber(entry.fileStem, context.letterStem) > numbers.lastNumber)
      problem(at + "number is above lastNumber " + std::to_string(numbers.lastNumber) + " in " +
              counters + ": new letters skip the numbers in use, so nothing is replaced");
    named.insert(inCapitals(path.substr(context.libraryDrive.size())));
    std::string trouble = letterFileTrouble(path);
    // A trouble that is no verb phrase ("is missing", "holds ...") brings its own colon.
    if (!trouble.empty()) problem(at + "letter file " + path + (trouble[0] == ':' ? "" : " ") + trouble);
  }

  if (traces) {
    std::string drive = context.libraryDrive.substr(0, 1);
    std::string library = context.kind == standardLibrary ? "standard" : "personal";
    for (const std::string& name : driveEntryNames(context.libraryDrive)) {
      std::string upper = inCapitals(name);
      if (!isLetterFileOf(upper, context.letterStem) || named.count(upper) != 0) continue;
      std::string path = context.libraryDrive + name;
      if (entryKind(path) == EntryKind::file) {
        problem("letter file " + path + " is named by no index record (left by an interrupted "
                "save or by damaged counters): bring it back with " + ownCommand() + " --import " +
                hostPathOf(path) + " --to " + library + " --title TITLE and then delete it, or "
                "delete it");
      } else {
        problem(path + " " + notAFile(path) + ": no new letter takes its number; remove it");
      }
    }
  }
  return problems;
}

std::vector<std::string> checkCountersFile() {
  std::vector<std::string> problems;
  const std::string counters = countersPath();
  std::string bytes;
  if (entryKind(counters) != EntryKind::missing && entryKind(counters) != EntryKind::file &&
      !readWholeFile(counters, bytes, 64 * 1024)) {
    problems.push_back(counters + " " + notAFile(counters) +
                       ": no letter can be listed, saved or deleted until it is removed");
  } else if (!readWholeFile(counters, bytes, 64 * 1024)) {
    problems.push_back(counters + " is missing: both libraries read as empty; if they held "
                       "letters, restore it from a backup (the letter files are kept)");
  } else if (bytes.size() % countersRecordLength != 0) {
    problems.push_back(counters + ": " + std::to_string(bytes.size()) +
                       " bytes are not whole 5-byte records: the part record reads as if it "
                       "ended in zero bytes, and the next new letter or deletion writes it whole");
  }
  return problems;
}

std::vector<std::string> checkDrives(const Configuration& config) {
  std::vector<std::string> problems;
  std::string program = std::string(1, config.programDrive) + ":";
  std::string data = std::string(1, config.dataDrive) + ":";
  std::vector<std::string> drives{program};
  if (data != program) drives.push_back(data);
  for (const std::string& drive : drives) {
    if (!driveExists(drive)) {
      problems.push_back("drive " + drive + " is missing: make the directory " + drive.substr(0, 1) +
                         " in the package directory, or correct the drives in init.dat");
      continue;
    }
    for (const std::string& name : driveEntryNames(drive)) {
      std::string upper = inCapitals(name);
      std::string path = drive + name;
      bool file = entryKind(path) == EntryKind::file;
      for (std::string_view temp : temporaryNames) {
        if (upper != temp || strandedIn(config, path)) continue;
        if (file) {
          problems.push_back(path + " is left from an interrupted save or deletion: the next save or "
                             "deletion removes it");
        } else {
          problems.push_back(path + " " + notAFile(path) +
                             ": no save or deletion can go ahead until it is removed");
        }
      }
      if (drive == program && upper == pendingDeletionName) {
        if (!file) {
          problems.push_back(path + " " + notAFile(path) + ": no deletion can go ahead until it is removed");
        } else if (std::string unfit = noteMisfit(path, config); !unfit.empty()) {
          problems.push_back(path + ": a deletion note that does not fit the library as it is (" + unfit +
                             "): the next save or deletion sets it aside as " + std::string(keptNoteName) +
                             " and does nothing it names");
        } else {
          problems.push_back(path + ": a deletion is still to be finished: the next save or "
                                    "deletion finishes it");
        }
      }
      if (drive == program && upper == keptNoteName) {
        std::string unfit = noteMisfit(path, config);
        problems.push_back(path + ": a deletion note that did not fit the library was set aside and not acted on" +
                           (unfit.empty() ? std::string() : " (" + unfit + ")") +
                           "; once the libraries read soundly, delete it");
      }
      const bool link = entryKind(path) == EntryKind::link;
      if (link && isRecordFileName(upper, drive == program, drive == data)) {
        // A link is read where it leads to a plain file, never written or created through.
        problems.push_back(path + " is a link to " + linkTarget(path) +
                           (fileExists(path) ? ": the program reads it but never writes through a link" +
                                                   std::string(upper == "SRCH.DAT" ? ", so leaving the letters cannot pass "
                                                                                     "their state back to the main program"
                                                                                   : "")
                                             : ", which leads nowhere: the program reads it as missing and "
                                               "never creates the file it names") +
                           "; put the file itself there");
      } else if (drive == program && (upper == "SRCH.DAT" || upper == lockFileName) && !file) {
        problems.push_back(path + " " + notAFile(path) + ": the program cannot " +
                           (upper == "SRCH.DAT" ? "start" : "save or delete") +
                           " until it is replaced by a file");
      }
    }
  }
  return problems;
}
