// The printer chosen at the print question is kept for the user, one choice for each package
// directory: read back as written, never taken for another package, forgotten when the
// defaults are chosen again (so that a later change of the defaults holds), and a damaged file
// gives the defaults.
#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "print/printer_choice.h"
#include "support/fixture.h"

namespace {
namespace fs = std::filesystem;
using PrinterChoiceTest = PackageTest;

TEST_F(PrinterChoiceTest, TheChoiceIsKeptForThisPackageOnly) {
  ::unsetenv("LETTERS_PRINTER");
  EXPECT_EQ(keptPrintTarget().printer, PrinterChoice{});
  EXPECT_EQ(keptPrintTarget().copies, 1);

  for (const PrintTarget& t : {PrintTarget{{PrinterChoice::Kind::Queue, "office"}, 3},
                               PrintTarget{{PrinterChoice::Kind::PdfFile, {}}, 1}, PrintTarget{{}, 2}}) {
    ASSERT_TRUE(keepPrintTarget(t));
    EXPECT_EQ(keptPrintTarget().printer, t.printer);
    EXPECT_EQ(keptPrintTarget().copies, t.copies);
  }

  // Another package directory has its own file, and no choice yet.
  const fs::path here = fs::current_path();
  fs::create_directories(dir / "other");
  fs::current_path(dir / "other");
  EXPECT_NE(printTargetFile(), "");
  EXPECT_FALSE(fs::exists(printTargetFile()));
  EXPECT_EQ(keptPrintTarget().copies, 1);
  fs::current_path(here);

  // The defaults chosen again: nothing kept, and a new default holds.
  ASSERT_TRUE(keepPrintTarget(PrintTarget{}));
  EXPECT_FALSE(fs::exists(printTargetFile()));
  ::setenv("LETTERS_PRINTER", "fromenv", 1);
  EXPECT_EQ(keptPrintTarget().printer, (PrinterChoice{PrinterChoice::Kind::Queue, "fromenv"}));
  ::unsetenv("LETTERS_PRINTER");

  // A file that says nothing sound gives the defaults.
  {
    std::ofstream out(printTargetFile());
    out << "package = " << fs::current_path().string() << "\nprinter = queue bad name/\ncopies = 500\n";
  }
  EXPECT_EQ(keptPrintTarget().printer, PrinterChoice{});
  EXPECT_EQ(keptPrintTarget().copies, 1);
}

}  // namespace
