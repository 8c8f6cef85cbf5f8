// Typing in a real terminal in the locales people run the program in: UTF-8 (a character cut
// between two reads among them), the C locale, and a locale of one byte a character. What the
// terminal sends reaches the letter as the code page's bytes; what the code page lacks beeps.
#include <chrono>
#include <string>
#include <thread>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/locales.h"

namespace {
class TypingEndToEnd : public LibraryTest {
 protected:
  // A new letter titled `title` (typed as the terminal sends it), the editor waiting.
  void newLetter(E2eRun& run, std::string_view title) {
    ASSERT_TRUE(openNewLetter(run, title));
  }
  // Bytes as the terminal sends them, with no meaning given them on the way.
  static void bytes(E2eRun& run, std::initializer_list<const char*> hex) {
    std::vector<std::string> args = {"send-keys", "-t", "0", "-H"};
    for (const char* h : hex) args.emplace_back(h);
    tmuxCommand(run.socket, args);
  }
  static bool bellRung(E2eRun& run) {
    return tmuxCommand(run.socket, {"display-message", "-p", "-t", "0", "#{window_bell_flag}"}).value_or("") == "1\n";
  }
  static bool waitForBell(E2eRun& run) {
    for (int i = 0; i < 250; ++i) {
      if (bellRung(run)) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return false;
  }
  // Saves with F8 and gives the personal library's only letter: its title and its first line.
  std::pair<std::string, std::string> saved(E2eRun& run) {
    run.keys({"F8"});
    EXPECT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    useLibrary(personalLibrary);
    std::map<std::string, std::string> letters = listedLetters();
    if (letters.size() != 1) return {};
    return {letters.begin()->first, letters.begin()->second.substr(0, 73)};
  }
};
}  // namespace

TEST_F(TypingEndToEnd, UnicodeTerminal) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  newLetter(run, "m\u00fcller");
  EXPECT_NE(run.row(1).find("M\u00dcLLER"), std::string::npos) << run.row(1);
  run.text("M\u00fcller caf\u00e9 \u00a35 ~");
  ASSERT_TRUE(run.waitForText(" C= 17"));
  // A u-umlaut cut between two reads, the second well after the first (a paste on a slow line).
  bytes(run, {"c3"});
  std::this_thread::sleep_for(std::chrono::milliseconds(150));
  bytes(run, {"bc"});
  ASSERT_TRUE(run.waitForText(" C= 18"));
  EXPECT_NE(run.row(3).find("M\u00fcller caf\u00e9 \u00a35 ~\u00fc"), std::string::npos) << run.row(3);
  EXPECT_FALSE(bellRung(run));
  // The euro sign and the typographic apostrophe are not in the code page: a beep, nothing typed.
  run.text("\u20ac\u2019");
  EXPECT_TRUE(waitForBell(run));
  run.text("!");
  ASSERT_TRUE(run.waitForText(" C= 19"));
  auto [title, line] = saved(run);
  EXPECT_EQ(title, title50("M\x9aLLER"));
  EXPECT_EQ(line, textLine("M\x81ller caf\x82 \x9c" "5 ~\x81!"));
}

// The C locale's character set is ASCII: the tilde is typed, and a byte from 128 - whether the
// terminal meant Latin-1 or UTF-8 by it - beeps and types nothing.
TEST_F(TypingEndToEnd, CLocale) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir, {"LC_ALL=C"});
  newLetter(run, "c");
  run.text("a~");
  ASSERT_TRUE(run.waitForText(" C= 3"));
  EXPECT_FALSE(bellRung(run));
  bytes(run, {"e9"});
  EXPECT_TRUE(waitForBell(run));
  run.text("\u00fc!");
  ASSERT_TRUE(run.waitForText(" C= 4"));
  EXPECT_EQ(saved(run).second, textLine("a~!"));
}

// A locale of one byte a character: ISO 8859-15, where E9 is e-acute, FC u-umlaut, A3 the pound
// sign, A4 the euro sign and BD the oe ligature (neither of the last two is in the code page).
TEST_F(TypingEndToEnd, SingleByteLocale) {
  SKIP_WITHOUT_E2E();
  TempLocales locales;
  std::string latin9 = locales.make("de_DE", "ISO-8859-15");
  if (latin9.empty()) GTEST_SKIP() << "localedef cannot make de_DE.ISO-8859-15 (the locales package)";
  E2eRun run(dir, {"LOCPATH=" + locales.dir.string(), "LC_ALL=" + latin9});
  newLetter(run, "latin");
  bytes(run, {"e9", "fc", "a3", "7e"});
  ASSERT_TRUE(run.waitForText(" C= 5"));
  EXPECT_FALSE(bellRung(run));
  bytes(run, {"a4", "bd"});
  EXPECT_TRUE(waitForBell(run));
  run.text("!");
  ASSERT_TRUE(run.waitForText(" C= 6"));
  EXPECT_EQ(saved(run).second, textLine("\x82\x81\x9c~!"));
}
