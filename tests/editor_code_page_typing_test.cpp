// Every character of the code page that can be typed, typed into a new letter of the real
// program on the scripted keyboard: the letter file and the printer get each as its byte, and
// the title keeps its small letters as capitals.
#include <string>
#include <vector>

#include "app/flow.h"
#include "platform/process/chain.h"
#include "support/library_builder.h"

namespace {
class CodePageTypingTest : public LibraryTest {
 protected:
  void run(const std::vector<Key>& keys) {
    for (Key k : keys) device().script.push_back(k);
    try {
      runProgram();
    } catch (const ScriptEnded&) {
    } catch (const ChainedAway&) {
    }
  }
};
}  // namespace

TEST_F(CodePageTypingTest, EveryCharacterIsSavedAndPrintedAsItsByte) {
  // The tilde and 128-254, 128 characters: 72 fill line 1, the rest go on line 2.
  std::string typed = "~";
  for (int b = 128; b <= 254; ++b) typed += static_cast<char>(b);
  // A title with a-umlaut and e-acute (132, 130), stored with their capitals (142, 144).
  const std::string title = "b\x84r & caf\x82 ~";
  std::vector<Key> keys = {'3', keyEnter};
  for (char c : title) keys.push_back(static_cast<uint8_t>(c));
  keys.push_back(keyEnter);
  for (char c : typed) keys.push_back(static_cast<uint8_t>(c));
  // Saved, then printed from the list (Enter: the printer is ready).
  keys.insert(keys.end(), {keyF8, keyF3, keyEnter});
  device().beeps = 0;
  run(keys);
  EXPECT_EQ(beeps(), 0);

  const std::string line1 = textLine(typed.substr(0, 72)), line2 = textLine(typed.substr(72));
  useLibrary(personalLibrary);
  std::map<std::string, std::string> letters = listedLetters();
  ASSERT_EQ(letters.size(), 1u);
  EXPECT_EQ(letters.begin()->first, title50("B\x8eR & CAF\x90 ~"));
  EXPECT_EQ(letters.begin()->second, line1 + line2);
  EXPECT_EQ(readFile("LPT1").substr(0, 3 * 2 + 2 * 75), "\r\n\r\n\r\n" + line1 + "\r\n" + line2 + "\r\n");
}
