// The real program in a real terminal: it leaves the terminal as it found it.
#include <csignal>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "support/e2e.h"
#include "support/fixture.h"

namespace {
using TerminalEndToEnd = PackageTest;

std::set<std::string> settingWords(const std::string& stty) {
  std::set<std::string> words;
  std::string spaced = stty;
  for (char& c : spaced)
    if (c == ';') c = ' ';
  std::stringstream ss(spaced);
  for (std::string w; ss >> w;) words.insert(w);
  return words;
}

void expectSaneTerminal(E2eRun& run) {
  std::set<std::string> words = settingWords(run.terminalSettings());
  ASSERT_FALSE(words.empty());
  EXPECT_TRUE(words.count("icanon")) << run.terminalSettings();
  EXPECT_TRUE(words.count("echo")) << run.terminalSettings();
  EXPECT_TRUE(words.count("icrnl")) << run.terminalSettings();
}
}  // namespace

TEST_F(TerminalEndToEnd, AReturnLevelOfZeroEndsAtOnceWithStatusZero) {
  SKIP_WITHOUT_E2E();
  PackageSettings s;
  s.returnLevel = 0;
  makePackage(s);
  E2eRun run(dir);
  EXPECT_EQ(run.waitForExit(), 0);
  for (const std::string& line : run.screen()) EXPECT_EQ(line, std::string(80, ' '));
  expectSaneTerminal(run);
}

TEST_F(TerminalEndToEnd, SigtermEndsTheProgramAndRestoresTheTerminal) {
  SKIP_WITHOUT_E2E();
  makePackage();
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  // The menu title in yellow (14) on blue (1), as the terminal shows it.
  std::vector<std::vector<E2eCell>> cells = run.cells();
  size_t at = run.row(2).find("MANAGEMENT");
  ASSERT_NE(at, std::string::npos);
  const E2eCell& m = cells[1][31];
  EXPECT_EQ(m.glyph, "M");
  EXPECT_EQ(m.fg, 14);
  EXPECT_EQ(m.bg, 1);
  run.signal(SIGTERM);
  EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
  EXPECT_TRUE(run.waitForTextGone("MANAGEMENT MENU"));
  expectSaneTerminal(run);
}

// A stop from outside (kill -TSTP) gives the terminal back while the program stands still and
// takes it again when it goes on, with the whole screen drawn anew. (The pane's shell has no job
// control, so the kernel does not stop the program itself; the terminal is given back and taken
// again all the same.)
TEST_F(TerminalEndToEnd, AStopSignalLeavesTheScreenWholeAndTakingKeys) {
  SKIP_WITHOUT_E2E();
  makePackage();
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("Type the number of your choice"));
  std::vector<std::string> before = run.screen();
  run.signal(SIGTSTP);
  run.signal(SIGCONT);
  run.keys({"3"});
  ASSERT_TRUE(run.waitForText("press Enter: 3"));
  std::vector<std::string> after = run.screen();
  for (size_t r = 0; r < after.size(); ++r) {
    if (r == 11) continue;  // the answer typed
    EXPECT_EQ(after[r], before[r]) << "row " << r + 1;
  }
  run.keys({"Enter"});
  EXPECT_TRUE(run.waitForText("Type the name of your document"));
}

// The kinds of terminal the program meets: its own colours, 8 colours (bright text bold),
// none (light grounds reversed), and a locale without Unicode (frames in the terminal's
// line-drawing set). In each the menu shows, the editor takes typing and cursor keys, and a
// redraw after a resize shows the same screen.
TEST_F(TerminalEndToEnd, EveryKindOfTerminalShowsTheScreensAndTakesTheKeys) {
  SKIP_WITHOUT_E2E();
  struct Case {
    const char* name;
    std::vector<std::string> environment;
    const char* corner;  // the menu frame's top left corner as the terminal holds it
    int titleFg, titleBg;  // PC colours of the title; -2: not a colour the terminal knows
  };
  const Case cases[] = {
      {"256 colours", {}, "\u2554", 14, 1},
      {"8 colours", {"TERM=xterm"}, "\u2554", 6, 1},
      {"no colours", {"TERM=vt100"}, "\u2554", -2, -2},
      {"no Unicode", {"LC_ALL=C"}, "l", 14, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    makePackage();
    E2eRun run(dir, c.environment);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    std::vector<std::vector<E2eCell>> cells = run.cells();
    size_t corner = run.row(2).find(c.corner);
    EXPECT_EQ(corner, 15u) << run.row(2);
    // The title's first letter by its glyph.
    const E2eCell* m = nullptr;
    for (const E2eCell& cell : cells[1])
      if (!m && cell.glyph == "M") m = &cell;
    ASSERT_NE(m, nullptr);
    if (c.titleFg != -2) {
      EXPECT_EQ(m->fg, c.titleFg);
      EXPECT_EQ(m->bg, c.titleBg);
    }
    run.keys({"3", "Enter"});
    ASSERT_TRUE(run.waitForText("Type the name of your document"));
    run.text("KINDS");
    run.keys({"Enter"});
    ASSERT_TRUE(run.waitForText(" L= 1 C= 1"));
    run.text("hello world");
    ASSERT_TRUE(run.waitForText(" C= 12"));
    run.keys({"Left", "Left", "Left", "Right"});
    ASSERT_TRUE(run.waitForText(" C= 10"));
    tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", "90", "-y", "28"});
    tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", "80", "-y", "25"});
    ASSERT_TRUE(run.waitForText(" C= 10"));
    EXPECT_NE(run.row(3).find("hello world"), std::string::npos) << run.row(3);
    run.signal(SIGTERM);
    EXPECT_EQ(run.waitForExit(), 128 + SIGTERM);
    expectSaneTerminal(run);
  }
}

TEST_F(TerminalEndToEnd, ATerminalSmallerThanTheScreenAsksToBeEnlargedThenShowsIt) {
  SKIP_WITHOUT_E2E();
  makePackage();
  E2eRun run(dir);
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", "70", "-y", "20"});
  ASSERT_TRUE(run.waitForText("Please enlarge the terminal to 80 x 25"));
  EXPECT_TRUE(run.waitForTextGone("MANAGEMENT MENU"));
  tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", "80", "-y", "25"});
  ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
  EXPECT_TRUE(run.waitForTextGone("Please enlarge"));
  std::vector<std::vector<E2eCell>> cells = run.cells();
  EXPECT_EQ(cells[1][31].fg, 14);
  EXPECT_EQ(cells[1][31].bg, 1);
}
