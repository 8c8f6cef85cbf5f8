/*
 * Gives a fuzz target a throwaway package directory, freshly reset program state, and letters
 * built from the input bytes. The directory is made once per process and its path kept in
 * packageDir, which the file helpers join their names to, so enterFuzzPackage or freshPackage has
 * to run before them. freshPackage rewrites the files on disk and freshProgram resets what is in
 * memory; neither does the other's work. A failed mkdtemp or write ends in fuzzFailure, which
 * aborts the process.
 */
#include "fuzz/fuzz_support.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "app/startup.h"
#include "help/help_viewer.h"
#include "platform/terminal/console.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/drive_listing.h"
#include "platform/files/record_file.h"

namespace fs = std::filesystem;

namespace {
fs::path packageDir;

void removePackage() {
  std::error_code ec;
  // The process leaves the directory before it is deleted, and the error_code forms keep this exit
  // handler from throwing.
  fs::current_path(fs::temp_directory_path(ec), ec);
  if (!packageDir.empty()) fs::remove_all(packageDir, ec);
}
}  // namespace

std::string FuzzBytes::part(std::string_view separator) {
  std::string_view all(reinterpret_cast<const char*>(data), size);
  size_t end = all.find(separator, at);
  if (end == std::string_view::npos) return rest();
  std::string out(all.substr(at, end - at));
  at = end + separator.size();
  return out;
}

void enterFuzzPackage() {
  if (!packageDir.empty()) return;
  std::string tmpl = (fs::temp_directory_path() / "letters-test-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's inside tmpl itself, so tmpl holds the real path afterwards.
  if (mkdtemp(tmpl.data()) == nullptr) fuzzFailure("cannot make a package directory");
  packageDir = tmpl;
  fs::current_path(packageDir);
  std::atexit(removePackage);
}

void freshPackage() {
  enterFuzzPackage();
  for (const auto& entry : fs::directory_iterator(packageDir)) fs::remove_all(entry.path());
  fs::create_directory(packageDir / "A");
  fs::create_directory(packageDir / "B");
  writePackageFile("init.dat", standardInitDat());
  writePackageFile("A/srch.dat", standardSrchDat());
}

void freshProgram() {
  resetConsole();
  device() = Device{};
  resetTraps();
  resetProgram();
  fileFaults() = FileFaults{};
  listingFaults() = ListingFaults{};
  connectFileWaits();
  resetHelpViewer();
}

void writePackageFile(const std::string& name, std::string_view bytes) {
  std::ofstream out(packageDir / name, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out) fuzzFailure("cannot write " + name);
}

std::string readPackageFile(const std::string& name) {
  std::ifstream in(packageDir / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

void fuzzFailure(const std::string& what) {
  std::fprintf(stderr, "fuzz property broken: %s\n", what.c_str());
  // abort runs no atexit handlers, so removePackage is skipped and the package stays on disk.
  std::abort();
}

std::string standardInitDat() {
  std::string r = "NAB16 2 1 1 1 4 1 1 1";
  r.resize(30, ' ');
  return r;
}

std::string standardSrchDat(int returnLevel) {
  std::string r(80, '\0');
  for (int i = 0; i < 59; ++i) r[static_cast<size_t>(i)] = ' ';
  setInt16(r, 73, static_cast<int16_t>(returnLevel));
  setInt16(r, 75, 1);
  return r;
}

LetterBuffer fuzzLetter(FuzzBytes& in, char (*character)(uint8_t)) {
  LetterBuffer letter;
  for (int n = 1, lines = in.number(0, letterLines); n <= lines; ++n) {
    const uint8_t kind = in.byte();
    // Used-up input reads as kind 0, so a letter whose input ends early is filled up with
    // top-of-page lines.
    if (kind % 7 == 0) {
      letter.line(n) = topOfPageLine();
      continue;
    }
    if (kind % 7 == 1) continue;  // a blank line
    // The whole part is consumed; text past textColumns is dropped, not carried into the next
    // line.
    const std::string text = in.part("\xFF").substr(0, textColumns);
    std::string& line = letter.line(n);
    for (size_t i = 0; i < text.size(); ++i) line[i] = character(static_cast<uint8_t>(text[i]));
    // Kind 9 ends a paragraph (9 % 7 is 2, 9 % 3 is 0); kind 21 never gets here, as 21 % 7 is 0.
    if (kind % 3 == 0) line[markColumn - 1] = paragraphMark;
  }
  return letter;
}
