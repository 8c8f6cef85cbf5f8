// The real program in a real terminal: it leaves the terminal as it found it.
#include <csignal>
#include <set>
#include <sstream>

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
