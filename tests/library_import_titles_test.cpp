// Import keeps every line of a plain text and says where each title came from; a kept file
// that is empty, has no title or no text is refused by --recover and --import, stays where it
// is, and --check names it.
#include <gtest/gtest.h>

#include <filesystem>

#include "support/command_outcome.h"
#include "support/library_builder.h"

namespace {

namespace fs = std::filesystem;

class ImportTitlesTest : public LibraryTest {
 protected:
  // The text columns of the lines of the letter stored under `title`, trailing blanks cut.
  std::vector<std::string> linesOf(const std::string& title) {
    std::vector<std::string> lines;
    auto letters = listedLetters();
    auto it = letters.find(title50(title));
    if (it == letters.end()) return {"(no letter " + title + ")"};
    for (size_t at = 0; at + 73 <= it->second.size(); at += 73) {
      std::string text = it->second.substr(at, 72);
      text.erase(text.find_last_not_of(' ') + 1);
      lines.push_back(text);
    }
    return lines;
  }
};

TEST_F(ImportTitlesTest, APlainTextKeepsEveryLineAndEachTitleSaysWhereItCameFrom) {
  const std::string wordProcessor = "Dear John,\r\nThank you for your letter.\r\nYours, Ann\r\n";
  struct Case {
    const char* name;
    const char* file;
    std::string text;
    std::vector<std::string> title;  // --title and its value, or nothing
    const char* stored;
    std::vector<std::string> lines;
    const char* from;
  };
  const Case cases[] = {
      {"a word processor's text with --title", "reply.txt", wordProcessor, {"--title", "Reply to John"},
       "REPLY TO JOHN", {"Dear John,", "Thank you for your letter.", "Yours, Ann"}, "--title"},
      {"the same without it", "dear john.txt", wordProcessor, {}, "DEAR JOHN",
       {"Dear John,", "Thank you for your letter.", "Yours, Ann"}, "the file's name"},
      {"a first line alone above an empty one", "m.txt", "Meeting\n\nWe meet at ten.\n", {}, "MEETING",
       {"We meet at ten."}, "the file's first line"},
      {"that text with --title", "n.txt", "Meeting\n\nWe meet at ten.\n", {"--title", "Notes"}, "NOTES",
       {"Meeting", "", "We meet at ten."}, "--title"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    writeFile(c.file, c.text);
    std::vector<std::string> arguments{"--import", c.file, "--to", "standard"};
    arguments.insert(arguments.end(), c.title.begin(), c.title.end());
    CommandOutcome o = runCaptured(arguments);
    ASSERT_EQ(o.status, 0) << o.err;
    EXPECT_EQ(linesOf(c.stored), c.lines);
    EXPECT_NE(o.out.find(std::string("\"") + c.stored + "\""), std::string::npos) << o.out;
    EXPECT_TRUE(o.out.ends_with(std::string("(title from ") + c.from + ")\n")) << o.out;
  }
  // The text form keeps its rule: with marks, line 2 is the title's empty line or a field.
  writeFile("form.txt", "TITLE\nnot empty\nA line\u21B5\n");
  CommandOutcome form = runCaptured({"--import", "form.txt", "--to", "standard"});
  EXPECT_EQ(form.status, 1);
  EXPECT_NE(form.err.find("form.txt: line 2, column 1: the second line must be empty"), std::string::npos) << form.err;
}

TEST_F(ImportTitlesTest, EmptyTitlelessAndHeaderOnlyKeptFilesAreNoLetters) {
  writeNumberedLibrary(1);
  const std::string from = "\u27E6kept from the standard library of " + fs::current_path().string() + "\u27E7\n";
  struct Kept {
    const char* name;
    std::string text;
    const char* said;
  };
  const Kept kept[] = {
      {"letters-conflict-20270101-000000.txt", "", "it is empty"},
      {"letters-recovered-20270101-000001.txt", "\n" + from + "Some text\u21B5\n", "line 1: the title line is empty"},
      {"letters-recovered-20270101-000002.txt", "A TITLE\n" + from, "it holds a title but no text"},
  };
  for (const Kept& k : kept) writeFile(k.name, k.text);
  const auto before = listedLetters();

  CommandOutcome recovered = runCaptured({"--recover"});
  EXPECT_EQ(recovered.status, 1);
  CommandOutcome checked = runCaptured({"--check"});
  EXPECT_EQ(checked.status, 1);
  for (const Kept& k : kept) {
    SCOPED_TRACE(k.name);
    EXPECT_NE(recovered.err.find(std::string(k.name) + ": " + k.said), std::string::npos) << recovered.err;
    EXPECT_NE(checked.out.find(std::string(k.name) + ": a kept letter file that --recover cannot bring back: " + k.said),
              std::string::npos)
        << checked.out;
    EXPECT_EQ(readFile(k.name), k.text) << "it stays where it is";
  }
  EXPECT_EQ(listedLetters(), before);

  // Through --import: nothing, or a text form without its title, is no letter either.
  for (const Kept& k : {kept[0], kept[1]}) {
    CommandOutcome o = runCaptured({"--import", k.name, "--to", "standard"});
    EXPECT_EQ(o.status, 1) << k.name;
    EXPECT_NE(o.err.find(k.name), std::string::npos) << o.err;
  }
  CommandOutcome titled = runCaptured({"--import", kept[0].name, "--to", "standard", "--title", "SOMETHING"});
  EXPECT_EQ(titled.status, 1);
  EXPECT_NE(titled.err.find("holds no text"), std::string::npos) << titled.err;
  EXPECT_EQ(listedLetters(), before);
}

}  // namespace
