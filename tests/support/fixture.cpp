/*
 * Gives each test a temporary package directory as its working directory, and resets the program
 * state, the scripted keyboard and the injected faults around it. SetUp leaves the directory
 * empty; a test that needs a package calls makePackage afterwards, which builds it through
 * writeFile. Keys queued by type and typeText go into the shared device, whose beeps are read back
 * after the program code has run.
 */
#include "support/fixture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "app/program.h"
#include "app/startup.h"
#include "platform/terminal/console.h"
#include "platform/process/exit_notes.h"
#include "platform/terminal/keyboard.h"
#include "platform/files/drive_listing.h"
#include "platform/files/record_file.h"

namespace fs = std::filesystem;

namespace {
// Colours are stored one higher than the palette number, right-aligned in two columns: 15 gives
// "16" and 1 gives " 2". Only values up to 98 keep all their digits.
std::string colourField(int value) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%2d", value + 1);
  return std::string(buf, 2);
}
}  // namespace

// With the default settings this joins "NAB", "16 2", " 1 1", " 1 4" and " 1 1 1", 21 characters,
// and pads them with blanks to the fixed 30.
std::string initDatRecord(const PackageSettings& s) {
  std::string r;
  r += s.programDiskFixed;
  r += s.programDrive;
  r += s.dataDrive;
  r += colourField(s.normalFg) + colourField(s.normalBg) + " 1 1";
  r += colourField(s.highlightFg) + colourField(s.highlightBg) + " 1 1 1";
  r.resize(30, ' ');
  return r;
}

std::string srchDatRecord(int returnLevel) {
  std::string r(80, '\0');
  for (int i = 0; i < 59; ++i) r[static_cast<size_t>(i)] = ' ';
  setInt16(r, 73, static_cast<int16_t>(returnLevel));
  setInt16(r, 75, 1);
  return r;
}

void PackageTest::SetUp() {
  oldCwd = fs::current_path();
  std::string tmpl = (fs::temp_directory_path() / "letters-test-XXXXXX").string();
  char* made = mkdtemp(tmpl.data());
  ASSERT_NE(made, nullptr);
  dir = made;
  // Recovery files that the package directory cannot take go to the user's state directory:
  // a private one beside the package, never the real user's.
  stateHome = dir.string() + "-state";
  ::setenv("XDG_STATE_HOME", stateHome.c_str(), 1);
  fs::current_path(dir);
  resetConsole();
  device() = Device{};
  resetTraps();
  resetProgram();
  fileFaults() = FileFaults{};
  listingFaults() = ListingFaults{};
  connectFileWaits();
  forgetExitNotes();
}

void PackageTest::TearDown() {
  // Leave the directory before deleting it: the next SetUp asks for the current path, which fails
  // once that directory is gone.
  fs::current_path(oldCwd);
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::remove_all(stateHome, ec);
  ::unsetenv("XDG_STATE_HOME");
  device() = Device{};
  resetTraps();
  fileFaults() = FileFaults{};
  listingFaults() = ListingFaults{};
}

void PackageTest::makePackage(const PackageSettings& s) {
  writeFile("init.dat", initDatRecord(s));
  std::string a(1, s.programDrive), b(1, s.dataDrive);
  fs::create_directories(dir / a);
  fs::create_directories(dir / b);
  writeFile(a + "/srch.dat", srchDatRecord(s.returnLevel));
  writeFile(a + "/diskid", s.diskid);
  // The script is placed both on the program drive and at the package root, and needs its execute
  // permission to be started as a program.
  for (const std::string& hub : {a + "/mainhub", std::string("mainhub")}) {
    writeFile(hub, "#!/bin/sh\nexit 0\n");
    ::chmod((dir / hub).c_str(), 0755);
  }
}

void PackageTest::writeFile(const std::string& name, std::string_view bytes) {
  fs::path p = dir / name;
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

// A missing file reads as an empty string, just like an empty one; exists() tells them apart.
std::string PackageTest::readFile(const std::string& name) const {
  std::ifstream in(dir / name, std::ios::binary);
  std::ostringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

bool PackageTest::exists(const std::string& name) const { return fs::exists(dir / name); }

void PackageTest::type(std::initializer_list<Key> keys) {
  for (Key k : keys) device().script.push_back(k);
}

void PackageTest::typeText(std::string_view text) {
  // Each byte is one key, so a two-byte UTF-8 character queues two. The unsigned type keeps bytes
  // from 0x80 up positive.
  for (unsigned char ch : text) device().script.push_back(ch);
}

std::string PackageTest::row(int r, int col, int count) const { return screenText(r, col, count); }
Cell PackageTest::cell(int r, int c) const { return cellAt(r, c); }
int PackageTest::beeps() const { return device().beeps; }
