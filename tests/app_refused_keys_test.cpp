// Keys the screens have no use for - Alt with a letter, F11, Shift+Tab, Ctrl+Left, the keypad's
// centre, control characters - reach them as the keys they are (decoded from what a terminal
// sends) and are refused as any key a screen does not take: a beep where a screen beeps at
// such keys, and never what Esc or Enter would do. In the editor's Esc warning they are "any
// other key".
#include <map>
#include <string>
#include <vector>

#include "app/flow.h"
#include "platform/process/chain.h"
#include "platform/terminal/keymap.h"
#include "support/e2e.h"
#include "support/library_builder.h"

namespace {
// The key a terminal's bytes are, as the presenter decodes them (read together).
Key decoded(std::string_view bytes) {
  static const std::vector<KeySequence> sequences = keySequences({});
  DecodedKey d = decodeKey(bytes, sequences, true, false);
  EXPECT_EQ(d.length, bytes.size()) << testing::PrintToString(std::string(bytes));
  return d.key;
}

struct OtherKey {
  const char* name;
  const char* bytes;
};
const OtherKey otherKeys[] = {
    {"Alt+x", "\x1bx"},       {"Alt+Q", "\x1bQ"},     {"F11", "\x1b[23~"},      {"F12", "\x1b[24~"},
    {"Shift+Tab", "\x1b[Z"},  {"Shift+F1", "\x1b[1;2P"}, {"Ctrl+Left", "\x1b[1;5D"}, {"keypad 5", "\x1b[E"},
    {"Ctrl+A", "\x01"},       {"Ctrl+J", "\n"},       {"Ctrl+@", std::string_view("\0", 1).data()},
};

class RefusedKeysTest : public LibraryTest {
 protected:
  // Runs the program on the keys until it chains or they are used up; true when it chained.
  bool run(const std::vector<Key>& keys) {
    for (Key k : keys) device().script.push_back(k);
    try {
      runProgram();
    } catch (const ScriptEnded&) {
      return false;
    } catch (const ChainedAway&) {
      return true;
    }
    return false;
  }
  Key keyOf(const OtherKey& k) { return k.bytes[0] == '\0' ? keyCtrlAt : decoded(k.bytes); }
};
}  // namespace

TEST_F(RefusedKeysTest, TheMainMenuBeepsAndStays) {
  for (const OtherKey& k : otherKeys) {
    SCOPED_TRACE(k.name);
    makePackage();
    resetConsole();
    device().beeps = 0;
    std::string before = readFile("A/srch.dat");
    EXPECT_FALSE(run({keyOf(k)})) << "left the program";
    EXPECT_EQ(beeps(), 1);
    EXPECT_EQ(readFile("A/srch.dat"), before);
    EXPECT_NE(row(2).find("MANAGEMENT MENU"), std::string::npos);
  }
}

TEST_F(RefusedKeysTest, TheEscWarningTakesThemAsAnyOtherKey) {
  for (const OtherKey& k : otherKeys) {
    SCOPED_TRACE(k.name);
    makePackage();
    resetConsole();
    // A new letter with a word, Esc, the key: back at the letter; F8 saves the word.
    std::vector<Key> keys = {'3', keyEnter};
    for (char c : std::string("MINUTES")) keys.push_back(c);
    keys.push_back(keyEnter);
    for (char c : std::string("Noon")) keys.push_back(c);
    keys.insert(keys.end(), {keyEsc, keyOf(k), keyF8});
    run(keys);
    useLibrary(personalLibrary);
    std::map<std::string, std::string> letters = listedLetters();
    ASSERT_EQ(letters.count(title50("MINUTES")), 1u) << "the letter was thrown away";
    EXPECT_EQ(letters[title50("MINUTES")].substr(0, 4), "Noon");
  }
}

// Control characters in the title entry and the editor beep and leave nothing typed; Ctrl+J is
// no Enter.
TEST_F(RefusedKeysTest, ControlCharactersBeepWhereCharactersAreTyped) {
  makePackage();
  std::vector<Key> keys = {'3', keyEnter, 'M', 1, 10, 31, 'E', keyEnter, 'a', 4, '\n', 14, 'b'};
  device().beeps = 0;
  run(keys);
  EXPECT_EQ(beeps(), 6);
  EXPECT_EQ(program().letterTitle, "ME" + std::string(48, ' '));
  EXPECT_EQ(program().letter.line(1).substr(0, 3), "ab ");
}

// In a real terminal: Alt+x is ESC and x at once; it neither leaves the main menu nor, in the
// Esc warning, throws the letter away. Esc alone still acts, with what follows it a key of its
// own.
TEST_F(RefusedKeysTest, AltXInARealTerminal) {
  SKIP_WITHOUT_E2E();
  std::string before = readFile("A/srch.dat");
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"M-x", "F11", "BTab", "C-Left", "M-q"});
  run.keys({"3"});
  ASSERT_TRUE(run.waitForText("Enter: 3")) << "the keys before 3 left the menu";
  EXPECT_EQ(readFile("A/srch.dat"), before);
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("Type the name of your document and press Enter."));
  run.text("minutes");
  run.keys({"Enter"});
  ASSERT_TRUE(run.waitForText("MINUTES"));
  run.text("Noon");
  ASSERT_TRUE(run.waitForText("Noon"));
  const std::string warning = "Any changes that have been made will not be saved!";
  for (const char* other : {"M-x", "F12", "C-Right"}) {
    SCOPED_TRACE(other);
    run.keys({"Escape"});
    ASSERT_TRUE(run.waitForText(warning));
    run.keys({other});
    ASSERT_TRUE(run.waitForTextGone(warning)) << "not taken as a key";
    EXPECT_TRUE(run.waitForText("Noon")) << "the letter was thrown away";
  }
  // Esc, then x typed after the escape delay: the warning, then back to the letter.
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText(warning));
  run.keys({"x"});
  ASSERT_TRUE(run.waitForTextGone(warning));
  run.keys({"F8"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  useLibrary(personalLibrary);
  EXPECT_EQ(listedLetters()[title50("MINUTES")].substr(0, 4), "Noon");
}
