#include "app/command_line.h"

#include "app/program.h"
#include "library/library_files.h"
#include "platform/record_file.h"

namespace {

constexpr const char* usage =
    "Usage: letters [--check | --help | --version]\n"
    "\n"
    "Started without arguments in a package directory (the directory holding init.dat),\n"
    "letters shows its screens: the standard and personal libraries of forms and letters.\n"
    "\n"
    "  --check    read both libraries and report, one line each, what is inconsistent;\n"
    "             changes nothing. Exit status 0 when all is well, 1 when something is\n"
    "             wrong, 2 when the working directory is not a package directory.\n"
    "  --help     show this text\n"
    "  --version  show the version\n"
    "\n"
    "See letters(1).\n";

// The drives init.dat names, read without opening it for writing.
bool readDrives(Configuration& config) {
  std::string record;
  if (!readWholeFile("init.dat", record, 30)) return false;
  record.resize(30, ' ');
  config.programDrive = record[1];
  config.dataDrive = record[2];
  return true;
}

// The lines --check prints for the package in the working directory; empty when all is well.
std::vector<std::string> checkPackage() {
  Program& p = program();
  if (!readDrives(p.config))
    return {"init.dat cannot be read (not a plain file, or no permission to read it): make it a readable file"};
  std::vector<std::string> problems = checkDrives(p.config);
  for (const std::string& line : checkCountersFile()) problems.push_back(line);
  for (int kind : {standardLibrary, personalLibrary})
    for (const std::string& line : checkLibrary(libraryContextFor(kind, p.config), CheckDepth::traces))
      problems.push_back(line);
  return problems;
}

int check(std::FILE* out, std::FILE* err) {
  if (!fileExists("init.dat")) {
    std::fprintf(err, "letters: no init.dat here: not a package directory\n");
    return exitCheckNoPackage;
  }
  std::vector<std::string> problems = checkPackage();
  for (const std::string& line : problems) std::fprintf(out, "%s\n", line.c_str());
  return problems.empty() ? exitCheckSound : exitCheckProblems;
}

}  // namespace

int runCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err) {
  if (arguments.size() == 1) {
    const std::string& option = arguments[0];
    if (option == "--check") return check(out, err);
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
