// The real program in a real terminal ended while the editor holds a letter: a hang-up or
// SIGTERM writes the typed letter to a recovery file, gives the terminal back, says where the
// file is and exits nonzero; the library's files stay byte for byte as they were.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>
#include <thread>

#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/recovery_files.h"
#include "support/run_binary.h"

namespace fs = std::filesystem;

namespace {

void expectSaneTerminal(E2eRun& run) {
  std::string settings = run.terminalSettings();
  for (char& c : settings)
    if (c == ';') c = ' ';
  std::set<std::string> words;
  std::stringstream ss(settings);
  for (std::string w; ss >> w;) words.insert(w);
  for (const char* wanted : {"icanon", "echo", "icrnl"}) EXPECT_TRUE(words.count(wanted)) << settings;
}

// Every row of the screen run together, so a message wrapped at column 80 reads whole.
std::string screenText(E2eRun& run) {
  std::string all;
  for (const std::string& line : run.screen()) all += line;
  return all;
}

class RecoveryEndToEnd : public LibraryTest {
 protected:
  // The second line of a kept file: the library and the package it came from.
  std::string origin(const std::string& library) const {
    return "\u27E6kept from the " + library + " library of " + dir.string() + "\u27E7";
  }
  void SetUp() override {
    LibraryTest::SetUp();
    writeLibrary({{"QUARTERLY REPORT", {textLine("First line of the report", 13), textLine("Second line")}},
                  {"HOLIDAY ROTA", {textLine("Rota")}}});
    before = snapshot();
  }

  // A new personal letter "MINUTES" from the main menu, with words typed on its first line.
  void typeNewLetter(E2eRun& run) {
    ASSERT_TRUE(openNewLetter(run, "minutes"));
    run.text("Meeting at noon in the hall");
    ASSERT_TRUE(run.waitForText("Meeting at noon in the hall"));
  }

  // The first standard letter opened from the list, with words typed on its third line.
  void typeInLoadedLetter(E2eRun& run) {
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    run.keys({"1", "Enter"});
    ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText("First line of the report"));
    run.keys({"Down", "Down"});
    ASSERT_TRUE(run.waitForText("L= 3"));
    run.text("Added words");
    ASSERT_TRUE(run.waitForText("Added words"));
  }

  std::map<std::string, std::string> before;
};

struct SignalCase {
  int sig;
  bool loadedLetter;
  std::string expected;
};

TEST_F(RecoveryEndToEnd, AHangUpOrSigtermInTheEditorKeepsTheLetterInARecoveryFile) {
  SKIP_WITHOUT_E2E();
  const SignalCase cases[] = {
      {SIGHUP, false, "MINUTES\n" + origin("personal") + "\nMeeting at noon in the hall\n"},
      {SIGTERM, true, "QUARTERLY REPORT\n" + origin("standard") + "\nFirst line of the report\u21B5\nSecond line\nAdded words\n"},
  };
  for (const SignalCase& c : cases) {
    SCOPED_TRACE(strsignal(c.sig));
    for (const std::string& name : recoveryFiles(dir)) fs::remove(dir / name);
    E2eRun run(dir);
    if (c.loadedLetter) typeInLoadedLetter(run);
    else typeNewLetter(run);
    if (HasFatalFailure()) return;
    run.signal(c.sig);
    EXPECT_EQ(run.waitForExit(), 128 + c.sig);
    expectSaneTerminal(run);

    std::vector<std::string> files = recoveryFiles(dir);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(readFile(files[0]), c.expected);
    ASSERT_TRUE(run.waitForText("letters: your letter was saved to"));
    EXPECT_NE(screenText(run).find("letters: your letter was saved to " + (dir / files[0]).string()),
              std::string::npos)
        << screenText(run);
    // The program is not on PATH here: the hint names it by its path, as it can be typed.
    EXPECT_NE(screenText(run).find("bring it back with: " + fs::canonical(std::getenv("LETTERS_BINARY")).string() +
                                   " --recover"),
              std::string::npos)
        << screenText(run);
    EXPECT_EQ(snapshot(), before);
  }
}

// A letter that holds nothing the library lacks loses nothing: a hang-up writes no file.
TEST_F(RecoveryEndToEnd, AHangUpOnAnUnchangedLetterWritesNoRecoveryFile) {
  SKIP_WITHOUT_E2E();
  for (bool loaded : {true, false}) {
    SCOPED_TRACE(loaded ? "a loaded letter, the cursor moved" : "a new letter, nothing typed");
    E2eRun run(dir);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    if (loaded) {
      run.keys({"1", "Enter"});
      ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
      run.keys({"Enter"});
      ASSERT_TRUE(run.waitForText("First line of the report"));
      run.keys({"Down", "Right"});
      ASSERT_TRUE(run.waitForText("L= 2 C= 2"));
    } else {
      run.keys({"3", "Enter"});
      ASSERT_TRUE(run.waitForText("Type the name of your document and press Enter."));
      run.text("empty");
      run.keys({"Enter"});
      ASSERT_TRUE(run.waitForText("EMPTY"));
    }
    run.signal(SIGHUP);
    EXPECT_EQ(run.waitForExit(), 128 + SIGHUP);
    expectSaneTerminal(run);
    EXPECT_TRUE(recoveryFiles(dir).empty());
    EXPECT_EQ(snapshot(), before);
  }
}

TEST_F(RecoveryEndToEnd, ALostTerminalKeepsTheLetterToo) {
  SKIP_WITHOUT_E2E();
  E2eRun run(dir);
  typeNewLetter(run);
  if (HasFatalFailure()) return;
  run.kill();  // the terminal goes away under the program
  const std::string expected = "MINUTES\n" + origin("personal") + "\nMeeting at noon in the hall\n";
  std::vector<std::string> files;
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
  while (std::chrono::steady_clock::now() < deadline) {
    files = recoveryFiles(dir);
    if (files.size() == 1 && readFile(files[0]) == expected) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  ASSERT_EQ(files.size(), 1u);
  EXPECT_EQ(readFile(files[0]), expected);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(RecoveryEndToEnd, AHangUpOutsideTheEditorWritesNoRecoveryFile) {
  SKIP_WITHOUT_E2E();
  for (bool editedFirst : {false, true}) {
    SCOPED_TRACE(editedFirst ? "at the list, after leaving the editor" : "at the main menu");
    E2eRun run(dir);
    if (editedFirst) {
      typeInLoadedLetter(run);
      run.keys({"Escape"});
      ASSERT_TRUE(run.waitForText("Any changes that have been made will not be saved!"));
      run.keys({"Escape"});
      ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
    } else {
      ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    }
    run.signal(SIGHUP);
    EXPECT_EQ(run.waitForExit(), 128 + SIGHUP);
    expectSaneTerminal(run);
    EXPECT_TRUE(recoveryFiles(dir).empty());
    EXPECT_EQ(screenText(run).find("your letter"), std::string::npos);
    EXPECT_EQ(snapshot(), before);
  }
}

// Two real instances edit the same letter; the first saves, then the second: its F8 asks
// first. Esc goes back to the letter with nothing written; F8 and Enter save it and keep the
// first one's version in a conflict file, which the list then names.
TEST_F(RecoveryEndToEnd, TwoInstancesSavingOneLetterAskBeforeReplacing) {
  SKIP_WITHOUT_E2E();
  E2eRun first(dir), second(dir);
  typeInLoadedLetter(first);
  typeInLoadedLetter(second);
  if (HasFatalFailure()) return;
  first.text(" by the first");
  second.text(" by the second");
  ASSERT_TRUE(first.waitForText("Added words by the first"));
  ASSERT_TRUE(second.waitForText("Added words by the second"));
  first.keys({"F8"});
  ASSERT_TRUE(first.waitForText("Select a form or letter and press Enter."));
  const std::string saved = readFile("A/STND1.LET");

  const std::string question = "Another user has saved this letter since you opened it.";
  second.keys({"F8"});
  ASSERT_TRUE(second.waitForText(question)) << screenText(second);
  EXPECT_NE(second.row(21).find("and keep theirs in letters-conflict-"), std::string::npos) << second.row(21);
  EXPECT_NE(second.row(23).find("To go back to the letter without saving press  Esc ."), std::string::npos)
      << second.row(23);
  second.keys({"Escape"});
  ASSERT_TRUE(second.waitForTextGone(question));
  EXPECT_TRUE(second.waitForText("F8 -SAVE & EXIT"));
  EXPECT_TRUE(second.waitForText("Added words by the second"));
  EXPECT_EQ(readFile("A/STND1.LET"), saved);

  second.keys({"F8"});
  ASSERT_TRUE(second.waitForText(question));
  second.keys({"Enter"});
  ASSERT_TRUE(second.waitForText("ANOTHER USER'S VERSION IS KEPT IN letters-conflict-")) << screenText(second);
  ASSERT_TRUE(second.waitForTextGone("ANOTHER USER'S VERSION"));
  EXPECT_TRUE(second.waitForText("Select a form or letter and press Enter."));
  second.keys({"Escape"});
  ASSERT_TRUE(second.waitForText("MANAGEMENT MENU"));
  // The menu tells of the file waiting, with the command that brings it back.
  const std::string command = fs::canonical(std::getenv("LETTERS_BINARY")).string() + " --recover";
  EXPECT_TRUE(second.waitForText("1 letter waits to be brought back:")) << screenText(second);
  EXPECT_NE(screenText(second).find(command), std::string::npos) << screenText(second);
  second.keys({"Escape"});
  EXPECT_EQ(second.waitForExit(), 0);

  const std::string report = "QUARTERLY REPORT\n" + origin("standard") +
                             "\nFirst line of the report\u21b5\nSecond line\nAdded words by ";
  EXPECT_EQ(readFile("A/STND1.LET").substr(2 * 73, 26), "Added words by the second ");
  std::vector<std::string> conflicts;
  for (const auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().starts_with("letters-conflict-")) conflicts.push_back(e.path().filename());
  ASSERT_EQ(conflicts.size(), 1u);
  EXPECT_EQ(readFile(conflicts[0]), report + "the first\n");
  EXPECT_NE(screenText(second).find("letters: \"QUARTERLY REPORT\" was saved by another user while you "
                                    "edited it; their version is in " + (dir / conflicts[0]).string()),
            std::string::npos)
      << screenText(second);
  EXPECT_TRUE(recoveryFiles(dir).empty());
}

// A hang-up in the editor, then the next start: the main menu tells of the letter waiting and
// names the command; `letters --recover` brings it back, after which the list holds the letter
// with what was typed and the menu is as it always was.
TEST_F(RecoveryEndToEnd, AfterAHangUpTheMenuToldCommandBringsTheLetterBack) {
  SKIP_WITHOUT_E2E();
  {
    E2eRun run(dir);
    typeInLoadedLetter(run);
    if (HasFatalFailure()) return;
    run.signal(SIGHUP);
    EXPECT_EQ(run.waitForExit(), 128 + SIGHUP);
  }
  ASSERT_EQ(recoveryFiles(dir).size(), 1u);
  const std::string command = fs::canonical(std::getenv("LETTERS_BINARY")).string() + " --recover";
  {
    E2eRun run(dir);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    ASSERT_TRUE(run.waitForText("1 letter waits to be brought back:")) << screenText(run);
    // The command follows on the same row, or on the next when both do not fit.
    EXPECT_NE((run.row(17) + run.row(18)).find(command), std::string::npos) << run.row(17) << run.row(18);
    run.keys({"Escape"});
    EXPECT_EQ(run.waitForExit(), 0);
  }
  BinaryRun recovered = runLettersBinary({"--recover"});
  EXPECT_EQ(recovered.status, 0) << recovered.err;
  EXPECT_NE(recovered.out.find("brought back into the standard library as STND3 \"QUARTERLY REPORT (RECOVERED)\", "
                               "3 lines"),
            std::string::npos)
      << recovered.out;
  EXPECT_TRUE(recoveryFiles(dir).empty());
  EXPECT_EQ(recoveryFiles(dir / "recovered").size(), 1u);

  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  EXPECT_EQ(run.row(17), std::string(80, ' '));
  run.keys({"1", "Enter"});
  ASSERT_TRUE(run.waitForText("QUARTERLY REPORT (RECOVERED)"));
  run.keys({"Down", "Down", "Enter"});
  ASSERT_TRUE(run.waitForText("Added words")) << screenText(run);
  EXPECT_NE(run.row(1).find("QUARTERLY REPORT (RECOVERED)"), std::string::npos) << run.row(1);
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("Any changes that have been made will not be saved!"));
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("Select a form or letter and press Enter."));
  run.keys({"Escape"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  run.keys({"Escape"});
  EXPECT_EQ(run.waitForExit(), 0);
  // The letters listed before are as they were.
  EXPECT_EQ(readFile("A/STND1.LET"), before.at("A/STND1.LET"));
}

}  // namespace
