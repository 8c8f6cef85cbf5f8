/*
 * Carries out the program's shell options. runCommandLine picks a function by the first argument;
 * the functions for options with operands parse their words into a request, then call inPackage,
 * which reads the drive letters of init.dat into the global program state, and last call the
 * library, print or spelling code. A usage mistake is therefore reported before the package is
 * looked at, and the work starts with the drives filled in. Results go to `out`, complaints to
 * `err`, and the returned int is the exit status.
 */
#include "app/command_line.h"

#include <algorithm>
#include <optional>

#include "app/program.h"
#include "library/import_export.h"
#include "library/kept_letters.h"
#include "merge/merge_command.h"
#include "library/library_files.h"
#include "library/wastebasket.h"
#include "platform/files/errors.h"
#include "platform/text/printable_text.h"
#include "platform/files/record_file.h"
#include "print/print_queue.h"
#include "print/letter_pdf.h"
#include "spell/dictionary.h"
#include "spell/spell_check.h"

namespace {

// One string joined from adjacent literals. It goes to `out` for --help and to `err` after a
// mistake, through fputs, so a percent sign in it needs no doubling. The exit statuses promised
// here have to agree with the constants in the header and with what the option functions return.
constexpr const char* usage =
    "Usage: letters [--check | --help | --version]\n"
    "       letters --list [standard|personal]\n"
    "       letters --export [standard|personal] [TITLE|STEM ...] [-o DIR|-]\n"
    "       letters --import FILE ... --to standard|personal [--title TITLE] [--strict]\n"
    "       letters --recover\n"
    "       letters --undelete [TITLE] | --undelete --purge DAYS\n"
    "       letters --pdf [standard|personal] TITLE|STEM -o FILE|-\n"
    "       letters --spell [standard|personal] [TITLE|STEM ...] [--suggest]\n"
    "       letters --merge [standard|personal] TITLE|STEM --data FILE [--rows A-B]\n"
    "               [--delimiter comma|semicolon|tab] [--encoding NAME] [--strict]\n"
    "               --check | --pdf -o FILE|- | --pdf-each -o DIR [--name TEMPLATE]\n"
    "               | --text -o DIR [--name TEMPLATE] | --print [--jobs each]\n"
    "\n"
    "Started without arguments in a package directory (the directory holding init.dat),\n"
    "letters shows its screens: the standard and personal libraries of forms and letters.\n"
    "\n"
    "  --check    read both libraries and report, one line each, what is inconsistent;\n"
    "             changes nothing. Exit status 0 when all is well, 1 when something is\n"
    "             wrong, 2 when the working directory is not a package directory.\n"
    "  --list     print each letter of the libraries, one a line: library, stem,\n"
    "             title and lines, separated by tabs.\n"
    "  --export   write letters (all, or those of the titles or stems named) as UTF-8\n"
    "             text, one file DIR/STEM.txt each, or to standard output.\n"
    "             --list and --export exit with status 0 when all was done, 1 when\n"
    "             something was not, 3 when a library cannot be read (said why on\n"
    "             standard error), 2 outside a package.\n"
    "  --import   bring text files (or stray letter files such as B/PERS7.LET, with\n"
    "             --title) in as new letters of a library, every line kept; the title\n"
    "             is --title's, else the first line when an empty line follows it,\n"
    "             else the file's name in capitals. Characters the PC character\n"
    "             set lacks are taken as plain ones (curly quotes as straight ones,\n"
    "             dashes as -), which --strict refuses instead. Exit status 0 when\n"
    "             everything was done, 1 when something was refused (each said why on\n"
    "             standard error; a refused file changes nothing), 2 outside a package.\n"
    "  --recover  bring every letter the program kept aside in this package (recovery\n"
    "             and conflict files) back into the library it came from, under its\n"
    "             own title or a free \"TITLE (RECOVERED)\"; each file brought back\n"
    "             moves to recovered/. Exit status as --import's.\n"
    "  --undelete list the letters deleted in this package, newest first; with a\n"
    "             TITLE, bring the newest of that title back into its library (as\n"
    "             \"TITLE (RECOVERED)\" when the title is taken). --purge DAYS empties\n"
    "             the wastebasket (deleted/) of letters deleted over DAYS days ago.\n"
    "  --pdf      write one letter as the PDF a print of it makes (a plain FILE\n"
    "             replaced whole, a FIFO or device written into, - for standard\n"
    "             output). Exit status 0, or 1 when refused.\n"
    "  --spell    print each word of the letters (all, or those named) that the\n"
    "             dictionary does not know, one a line: STEM:LINE:COLUMN: WORD, and\n"
    "             with --suggest \": \" and the suggestions. Exit status 0 when there\n"
    "             are none, 1 when there are some, 3 when the check could not be\n"
    "             made (no dictionary installed, a letter not found), 2 outside a\n"
    "             package. The dictionary: LETTERS_DICTIONARY, else spelling.conf's\n"
    "             \"dictionary = NAME\", else the locale's language, else en_US.\n"
    "  --merge    fill the letter's fields ({{NAME}}, {{NAME|TEXT}}, {{DATE}}) from each\n"
    "             row of an address list (CSV: comma, semicolon or tab; UTF-8, UTF-16 or\n"
    "             Windows-1252, found from the file) and write every letter into one\n"
    "             PDF, a PDF or text file each into DIR (named by row, or by TEMPLATE's\n"
    "             fields; never over a file), or print them as one job (--jobs each: one\n"
    "             each). --check shows the columns, the fields and letter 1. Every row is\n"
    "             checked first: anything refused, nothing goes out. Exit status 0, 1 when\n"
    "             refused (each said why on standard error), 2 outside a package.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "See letters(1).\n";

// The drives init.dat names, read without opening it for writing.
bool readDrives(Configuration& config) {
  // On failure config keeps the values it had, so a caller may ignore the result when something
  // later reports the problem, as check does.
  std::string record;
  if (!readWholeFile("init.dat", record, 30)) return false;
  // Pads a short record with blanks, so the two subscripts below are in range even for an empty
  // file; such a file gives a blank as the drive.
  record.resize(30, ' ');
  // A record starting "NCD" gives program drive C and data drive D; the first byte is not used
  // here.
  config.programDrive = record[1];
  config.dataDrive = record[2];
  return true;
}

// The lines --check prints for the package in the working directory; empty when all is well.
std::vector<std::string> checkPackage() {
  Program& p = program();
  // Comes first because the drive and library checks below work from these drive letters. When
  // they cannot be read, this one line is the whole report.
  if (!readDrives(p.config))
    return {"init.dat cannot be read (not a plain file, or no permission to read it): make it a readable file"};
  // The order of the calls from here on is the order of the lines --check prints: drives,
  // counters, the two configuration files, kept files, then the standard library before the
  // personal one.
  std::vector<std::string> problems = checkDrives(p.config);
  for (const std::string& line : checkCountersFile()) problems.push_back(line);
  for (const std::string& line : checkPrinterConf()) problems.push_back(line);
  for (const std::string& line : checkSpellingConf()) problems.push_back(line);
  for (const std::string& line : keptFilesThatAreNoLetters()) problems.push_back(line);
  for (int kind : {standardLibrary, personalLibrary})
    for (const std::string& line : checkLibrary(libraryContextFor(kind, p.config), CheckDepth::traces))
      problems.push_back(line);
  return problems;
}

// How many letters a library's list shows, read without creating or changing any file: its
// counters' letterCount, never more than its index holds (or, with the index missing, the
// FI2.LET that the next run puts in its place).
long lettersListed(const LibraryContext& context) {
  // Both strings start empty and the results of the reads are not turned into errors: a file that
  // is not there just leads to a smaller count.
  std::string counters, index;
  readWholeFile(countersPath(), counters, 64);
  // The file holds two groups of five bytes, one for each library. Filling up to ten keeps substr
  // within the string when the file is short or absent.
  counters.resize(10, '\0');
  // Kinds are numbered from 1, so the standard library (1) takes bytes 0 to 4 and the personal
  // library (2) bytes 5 to 9. Renumbering LibraryKind would break this.
  const long count = decodeCounters(counters.substr(static_cast<size_t>(context.kind - 1) * 5, 5)).letterCount;
  if (!readWholeFile(indexPath(context), index, 1L << 22))
    readWholeFile(context.libraryDrive + std::string(temporaryIndexName), index, 1L << 22);
  // The division drops an incomplete record at the end. A counter of 12 with an index of 9 whole
  // records gives 9, and a negative counter gives 0.
  return std::max(0L, std::min(count, static_cast<long>(index.size() / indexRecordLength)));
}

// Gathers the problems and the letter counts inside one shared hold, so that both describe the
// same state of the package, and prints only after readUnderSharedHold has returned. The drives
// are read once before the hold, because the hold needs the program drive, and again by
// checkPackage, which reports a failure to read them.
int check(std::FILE* out, std::FILE* err) {
  if (!fileExists("init.dat")) {
    std::fprintf(err, "letters: no init.dat here: not a package directory\n");
    return exitCheckNoPackage;
  }
  // Read as a change would read it: under the shared hold, each name as the drives hold it now.
  // The hold is on the program drive init.dat names.
  readDrives(program().config);
  std::vector<std::string> problems;
  std::string counted;
  bool read = readUnderSharedHold([&] {
    problems = checkPackage();
    for (int kind : {standardLibrary, personalLibrary}) {
      // Stays as it is when counting raises a RaisedError, so one library that cannot be counted
      // does not keep the report from its last line.
      std::string count = "?";
      try {
        count = std::to_string(lettersListed(libraryContextFor(kind, program().config)));
      } catch (const RaisedError&) {
      }
      // The first turn finds the string empty and the second does not, which selects the wording:
      // counts of 12 and 3 build "12 standard and 3 personal letters". It relies on the standard
      // library coming first in the loop.
      counted += counted.empty() ? count + " standard and " : count + " personal letters";
    }
  });
  // Without the hold there is no result to report, so the status is that of a failed check, never
  // 0, and nothing is written to `out`.
  if (!read) {
    std::fprintf(err, "letters: another instance holds the library's lock; nothing was checked, try again\n");
    return exitCheckProblems;
  }
  for (const std::string& line : problems) std::fprintf(out, "%s\n", printableText(line).c_str());
  // The last line says what was found, so a check that finds nothing still says so.
  if (problems.empty())
    std::fprintf(out, "%s: no problems\n", counted.c_str());
  else
    std::fprintf(out, "%s: %zu problem%s, one a line above\n", counted.c_str(), problems.size(),
                 problems.size() == 1 ? "" : "s");
  return problems.empty() ? exitCheckSound : exitCheckProblems;
}

// The libraries a --list or --export names: one by its name, or both.
std::optional<int> libraryNamed(const std::string& word) {
  // The comparison is exact, so "Standard" is not a library name. An empty result is not an error
  // in itself: --list and --to refuse the word, while --export, --pdf and --spell go on to take it
  // as a title or stem.
  if (word == "standard") return standardLibrary;
  if (word == "personal") return personalLibrary;
  return std::nullopt;
}

// Reads the drives of the package in the working directory; false, said on `err`, outside one.
bool inPackage(std::FILE* err) {
  // Besides answering, this fills program().config, which the work that follows depends on. An
  // init.dat that exists but cannot be read also ends in false.
  if (fileExists("init.dat") && readDrives(program().config)) return true;
  std::fprintf(err, "letters: no init.dat here: not a package directory\n");
  return false;
}

// With a null `why` only the usage text is printed. The status is returned so that a caller can
// report and leave in one statement.
int usageError(std::FILE* err, const char* why) {
  if (why != nullptr) std::fprintf(err, "letters: %s\n", why);
  std::fputs(usage, err);
  return exitUsage;
}

int list(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  // arguments[0] is the option itself, so a size of 1 means no library was named and both stay
  // chosen.
  std::vector<int> kinds{standardLibrary, personalLibrary};
  if (arguments.size() > 2) return usageError(err, nullptr);
  if (arguments.size() == 2) {
    std::optional<int> kind = libraryNamed(arguments[1]);
    if (!kind) return usageError(err, "--list takes standard or personal");
    kinds = {*kind};
  }
  if (!inPackage(err)) return exitCheckNoPackage;
  return listLetters(kinds, out, err);
}

// A library name counts as one only before any title and only once; later it is a selector. So
// "--export personal standard" exports the letter called "standard" from the personal library. An
// -o pair may stand anywhere, since it does not touch the selectors.
int exportOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  ExportRequest request;
  request.kinds = {standardLibrary, personalLibrary};
  bool libraryGiven = false;
  bool directoryGiven = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-o") {
      if (i + 1 == arguments.size() || directoryGiven) return usageError(err, "-o takes one DIR, or - for standard output");
      // Stepping over the value here keeps a directory named "personal" from being read as a
      // library on the next turn.
      request.directory = arguments[++i];
      directoryGiven = true;
    } else if (std::optional<int> kind = libraryNamed(a); kind && !libraryGiven && request.selectors.empty()) {
      request.kinds = {*kind};
      libraryGiven = true;
    } else {
      request.selectors.push_back(a);
    }
  }
  if (!inPackage(err)) return exitCheckNoPackage;
  return exportLetters(request, out, err);
}

int importOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  ImportRequest request;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--to") {
      // The bound is tested before the next word is read, so --to as the last word gives an empty
      // result and the usage error below, not a read past the end.
      std::optional<int> kind = i + 1 < arguments.size() ? libraryNamed(arguments[i + 1]) : std::nullopt;
      // Kind 0 stands for "not given yet", which works because the real kinds are 1 and 2.
      if (!kind || request.kind != 0) return usageError(err, "--to takes standard or personal, once");
      request.kind = *kind;
      ++i;
    } else if (a == "--strict") {
      request.strict = true;
    } else if (a == "--title") {
      if (i + 1 == arguments.size() || request.title) return usageError(err, "--title takes one TITLE");
      request.title = arguments[++i];
    } else {
      request.files.push_back(a);
    }
  }
  // These checks wait until all words are read because the options and files may come in any
  // order.
  if (request.kind == 0) return usageError(err, "--import needs --to standard or --to personal");
  if (request.files.empty()) return usageError(err, "--import needs a FILE");
  if (request.title && request.files.size() > 1)
    return usageError(err, "--title gives the title of one letter: import one FILE with it");
  if (!inPackage(err)) return exitCheckNoPackage;
  return importLetters(request, out, err);
}

// --pdf [standard|personal] TITLE|STEM -o FILE|-
int pdfOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  PdfRequest request;
  request.kinds = {standardLibrary, personalLibrary};
  bool outputGiven = false;
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "-o") {
      if (i + 1 == arguments.size() || outputGiven) return usageError(err, "-o takes one FILE, or - for standard output");
      request.output = arguments[++i];
      outputGiven = true;
    } else if (std::optional<int> kind = libraryNamed(a); kind && i == 1) {
      // Only the word right after --pdf can name the library. In "--pdf personal standard -o
      // x.pdf" the second word is therefore the letter's title or stem.
      request.kinds = {*kind};
    } else if (request.selector.empty()) {
      // An empty selector means that none has been seen, so an empty argument does not count as a
      // name and the check after the loop refuses it.
      request.selector = a;
    } else {
      return usageError(err, "--pdf writes one letter: name one TITLE or STEM");
    }
  }
  if (request.selector.empty()) return usageError(err, "--pdf needs the TITLE or STEM of a letter");
  // An output given as an empty string is refused like a missing one.
  if (!outputGiven || request.output.empty()) return usageError(err, "--pdf needs -o FILE, or -o - for standard output");
  if (!inPackage(err)) return exitCheckNoPackage;
  return writeLetterPdf(request, out, err);
}

// --spell [standard|personal] [TITLE|STEM ...] [--suggest]
int spellOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  SpellRequest request;
  request.kinds = {standardLibrary, personalLibrary};
  for (size_t i = 1; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    if (a == "--suggest") request.suggest = true;
    else if (std::optional<int> kind = libraryNamed(a); kind && i == 1) request.kinds = {*kind};
    else request.selectors.push_back(a);
  }
  if (!inPackage(err)) return exitCheckNoPackage;
  return spellCheckLetters(request, out, err);
}

// --undelete [TITLE] | --undelete --purge DAYS
int undeleteOption(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  // Tested before the title form, so "--purge" in this place is not looked up as a title.
  if (arguments.size() >= 2 && arguments[1] == "--purge") {
    if (arguments.size() != 3) return usageError(err, "--purge takes one number of DAYS");
    const std::string& word = arguments[2];
    // -1 marks a word that is not an acceptable number; 0 is a valid request and cannot serve for
    // that.
    long days = -1;
    // Digits only and at most six of them, so std::stol can neither throw nor see a sign: "30"
    // gives 30, while "", "-1", "1.5" and "1000000" leave -1 and are refused.
    if (!word.empty() && word.size() <= 6 && word.find_first_not_of("0123456789") == std::string::npos)
      days = std::stol(word);
    if (days < 0) return usageError(err, "--purge takes a number of DAYS: 0 empties the whole wastebasket");
    if (!inPackage(err)) return exitCheckNoPackage;
    return purgeWastebasket(days, out, err);
  }
  if (arguments.size() > 2) return usageError(err, "--undelete takes one TITLE (in quotes when it has blanks)");
  if (!inPackage(err)) return exitCheckNoPackage;
  // No title is passed as nullopt, which asks for the list, so it stays distinct from a title that
  // is an empty string.
  return undeleteLetters(arguments.size() == 2 ? std::optional<std::string>(arguments[1]) : std::nullopt, out, err);
}

}  // namespace

// Reads arguments[0] unchecked, so the vector must not be empty; main calls this only when there
// is an argument. The options that take operands are matched first, whatever the count.
int runCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments[0] == "--list") return list(arguments, out, err);
  if (arguments[0] == "--export") return exportOption(arguments, out, err);
  if (arguments[0] == "--import") return importOption(arguments, out, err);
  if (arguments[0] == "--pdf") return pdfOption(arguments, out, err);
  if (arguments[0] == "--spell") return spellOption(arguments, out, err);
  // inPackage is local to this file, so the merge code is given it as a function to call.
  if (arguments[0] == "--merge") return mergeOption(arguments, out, err, inPackage);
  if (arguments[0] == "--undelete") return undeleteOption(arguments, out, err);
  // These options take no operands and match only when they stand alone: "--check personal" falls
  // through to the usage text and status 2.
  if (arguments.size() == 1) {
    const std::string& option = arguments[0];
    if (option == "--check") return check(out, err);
    if (option == "--recover") return inPackage(err) ? recoverKeptLetters(out, err) : exitCheckNoPackage;
    if (option == "--help") {
      std::fputs(usage, out);
      return 0;
    }
    if (option == "--version") {
      std::fprintf(out, "letters %s\n", LETTERS_VERSION);
      return 0;
    }
  }
  std::fputs(usage, err);
  return exitUsage;
}
