#pragma once
// A package directory of its own for each test, with the program's state reset, a scripted
// keyboard and a virtual clock. Tests run the real program code and read cells and files back.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/terminal/cell.h"
#include "platform/terminal/keys.h"

// What the package's init.dat says; the defaults are those of the demo package.
struct PackageSettings {
  char programDiskFixed = 'N';
  char programDrive = 'A';
  char dataDrive = 'B';
  int normalFg = 15, normalBg = 1;
  int highlightFg = 0, highlightBg = 3;
  int returnLevel = 1;
  std::string diskid = "1";
};

class PackageTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // init.dat, the drive directories, srch.dat, diskid and executable mainhub stand-ins.
  void makePackage(const PackageSettings& settings = {});

  // Files relative to the package directory.
  void writeFile(const std::string& name, std::string_view bytes);
  std::string readFile(const std::string& name) const;
  bool exists(const std::string& name) const;

  // Keys for the scripted keyboard, typed in order.
  void type(std::initializer_list<Key> keys);
  void typeText(std::string_view text);

  // The screen.
  std::string row(int r, int col = 1, int count = screenColumns) const;
  Cell cell(int r, int c) const;
  uint8_t attr(int fg, int bg) const { return makeAttr(fg, bg); }
  int beeps() const;

  std::filesystem::path dir;
  std::filesystem::path stateHome;  // XDG_STATE_HOME while the test runs

 private:
  std::filesystem::path oldCwd;
};

// Thirty bytes of init.dat for the given settings.
std::string initDatRecord(const PackageSettings& settings);
// Eighty bytes of srch.dat: blank text fields, zero integers but returnLevel and menuChoice 1.
std::string srchDatRecord(int returnLevel);
