// What the command line says reads right: a character past U+FFFF quoted as itself, a
// printer.conf that is a directory reported, and --export -o DIR ending with what it wrote.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/command_outcome.h"
#include "support/library_builder.h"

namespace {

class MessagesTest : public LibraryTest {};

TEST_F(MessagesTest, EachCommandSaysWhatItFoundInWordsThatReadRight) {
  writeNumberedLibrary(2);
  writeFile("smile.txt", "SMILE\n\nWith a \U0001F600 in it\u21B5\n");
  CommandOutcome refused = runCaptured({"--import", "smile.txt", "--to", "standard"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("\"\U0001F600\" (U+1F600)"), std::string::npos) << refused.err;

  CommandOutcome exported = runCaptured({"--export", "standard", "-o", "out"});
  EXPECT_EQ(exported.status, 0) << exported.err;
  EXPECT_EQ(exported.out, "2 letters written to out\n");

  std::filesystem::create_directory("printer.conf");
  CommandOutcome checked = runCaptured({"--check"});
  EXPECT_EQ(checked.status, 1);
  EXPECT_EQ(checked.out,
            "printer.conf is a directory, not a file of settings: remove it, or put a file of \"queue = NAME\" "
            "lines in its place\n2 standard and 0 personal letters: 1 problem, one a line above\n");
}

}  // namespace
