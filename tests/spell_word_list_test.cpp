// The package's word list shared by every instance, and letters --spell: two processes adding
// at once lose neither word, a word one instance added is known to another, and the demo
// package's letters are checked as a checker checks them.
#include <sys/wait.h>

#include <cerrno>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "platform/files/errors.h"
#include "spell/word_list.h"
#include "support/library_builder.h"
#include "support/run_binary.h"
#include "support/spelling.h"
#include "support/two_at_once.h"

namespace {

class WordListTest : public LibraryTest {};

TEST_F(WordListTest, TwoProcessesAddingAtOnceLoseNeitherWord) {
  writeFile("spelling.words", "Zeppelin\n");
  const auto statuses = runTwoAtOnce([](int c) {
    try {
      for (int i = 0; i < 40; ++i) addToWordList((c == 0 ? "alpha" : "beta") + std::to_string(i));
    } catch (const RaisedError&) {
      return 3;
    }
    return 0;
  });
  for (int status : statuses) ASSERT_TRUE(exitedCleanly(status)) << status;

  std::set<std::string> want{"Zeppelin"};
  for (int i = 0; i < 40; ++i) want.insert({"alpha" + std::to_string(i), "beta" + std::to_string(i)});
  std::string text;
  for (const std::string& w : want) text += w + "\n";
  EXPECT_EQ(readFile("spelling.words"), text);  // sorted, each word once
  EXPECT_FALSE(exists("SPELLING.TMP"));
}

// A file operation that fails anywhere in an addition leaves the list as it was or with the
// word added: never without a word it held.
TEST_F(WordListTest, AFailingAdditionNeverLosesAWord) {
  int failed = 0;
  for (long n = 1; n <= 20; ++n) {
    writeFile("spelling.words", "Aardvarkian\n");
    fileFaults() = FileFaults{};
    fileFaults().failAt = n;
    fileFaults().failErrno = EIO;
    try {
      addToWordList("Zorbleck");
    } catch (const RaisedError&) {
      ++failed;
    }
    fileFaults() = FileFaults{};
    const std::string list = readFile("spelling.words");
    EXPECT_TRUE(list == "Aardvarkian\n" || list == "Aardvarkian\nZorbleck\n") << "operation " << n << ": " << list;
  }
  EXPECT_GT(failed, 2);
}

TEST_F(WordListTest, SpellPrintsTheUnknownWordsAndKnowsWhatAnotherInstanceAdded) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  writeLibrary({{"FIRST", {textLine("Dear Mr Zorbleck,", paragraphMark), textLine("thank you for teh order.")}},
                {"SECOND", {textLine("All is well.")}}});
  SpellingSetting setting("en_US");
  BinaryRun run = runLettersBinary({"--spell"});
  EXPECT_EQ(run.status, 1) << run.err;
  EXPECT_EQ(run.out, "STND1:1:9: Zorbleck\nSTND1:2:15: teh\n");
  run = runLettersBinary({"--spell", "standard", "FIRST", "--suggest"});
  EXPECT_EQ(run.out, "STND1:1:9: Zorbleck: Razorback\nSTND1:2:15: teh: the, eh, teth, tech, tee, tea, ten, ter\n");

  addToWordList("Zorbleck");  // as F2 in another instance adds it
  run = runLettersBinary({"--spell", "FIRST"});
  EXPECT_EQ(run.out, "STND1:2:15: teh\n");
  run = runLettersBinary({"--spell", "SECOND"});
  EXPECT_EQ(run.status, 0);
  EXPECT_EQ(run.out, "");

  run = runLettersBinary({"--spell", "NO SUCH LETTER"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err, "letters: no letter has the title or stem \"NO SUCH LETTER\"\n");
  writeFile("spelling.conf", "dictionary = en_GB\ndictionary = ../../etc/x\n");
  run = runLettersBinary({"--check"});
  EXPECT_NE(run.out.find("spelling.conf line 2: dictionary needs a name after \"=\""), std::string::npos) << run.out;
  SpellingSetting missing("sv_SE");
  run = runLettersBinary({"--spell"});
  EXPECT_EQ(run.status, 3);
  EXPECT_EQ(run.err,
            "letters: no sv_SE dictionary is installed (from LETTERS_DICTIONARY): install hunspell-sv, or name "
            "another with LETTERS_DICTIONARY\n");
}

TEST_F(WordListTest, SpellOnTheDemoPackage) {
  if (lettersBinary() == nullptr) GTEST_SKIP() << "LETTERS_BINARY is not set";
  const char* fromEnvironment = std::getenv("LETTERS_SOURCE");
  std::filesystem::path source = fromEnvironment != nullptr
                                     ? std::filesystem::path(fromEnvironment)
                                     : std::filesystem::path(__FILE__).parent_path().parent_path();
  std::filesystem::path demo = dir / "demo";
  std::string command = "sh '" + (source / "scripts/demo-package.sh").string() + "' '" + demo.string() + "' >/dev/null";
  ASSERT_EQ(std::system(command.c_str()), 0);
  std::filesystem::current_path(demo);
  ::unsetenv("LETTERS_DICTIONARY");
  // British letters against the package's own en_GB, with its word list.
  BinaryRun run = runLettersBinary({"--spell"});
  EXPECT_EQ(run.status, 0) << run.out << run.err;
  // Against en_US the British spellings stand out.
  SpellingSetting setting("en_US");
  run = runLettersBinary({"--spell", "THANK YOU FOR YOUR ENQUIRY"});
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.out, "STND5:10:20: enquiry\nSTND5:11:24: catalogue\n");
  std::filesystem::current_path(dir);
}

}  // namespace
