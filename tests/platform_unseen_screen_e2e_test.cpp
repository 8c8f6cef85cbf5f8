// A screen the user cannot see takes no key: while the terminal is smaller than 80 x 25 (the
// notice to enlarge it is up) every key is refused with a beep and acts nowhere, Esc too, and
// once the terminal is large enough again the screen comes back exactly as it was. Ctrl+L draws
// the whole screen afresh on every screen, after anything else wrote to the terminal.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "app/flow.h"
#include "support/e2e.h"
#include "support/library_builder.h"
#include "support/pty_program.h"
#include "support/terminal_kinds.h"
#include "support/vterm_screen.h"

namespace {
constexpr const char* enlarge = "Please enlarge the terminal to 80 x 25";
// What xterm sends for the keys the tests type.
constexpr const char* f8 = "\x1b[19~";
constexpr const char* f10 = "\x1b[21~";
constexpr const char* esc = "\x1b";

// A package with a letter in each library, so that the list has something to delete.
class UnseenScreenTest : public LibraryTest {
 protected:
  void SetUp() override {
    LibraryTest::SetUp();
    writeNumberedLibrary(2);
    useLibrary(personalLibrary);
    writeNumberedLibrary(2);
  }
};

bool sameCells(const std::vector<std::vector<E2eCell>>& a, const std::vector<std::vector<E2eCell>>& b,
               std::string& firstDifference) {
  for (size_t r = 0; r < std::min(a.size(), b.size()); ++r)
    for (size_t c = 0; c < std::min(a[r].size(), b[r].size()); ++c) {
      const E2eCell &x = a[r][c], &y = b[r][c];
      // A blank's colours are not compared: the pane's capture gives a cleared cell's as the
      // default colours, and a written blank's foreground is never seen.
      bool blank = x.glyph == " " && y.glyph == " ";
      if (x.glyph != y.glyph ||
          (!blank && (x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.reverse != y.reverse))) {
        firstDifference = "row " + std::to_string(r + 1) + " column " + std::to_string(c + 1) + ": '" + x.glyph +
                          "' " + std::to_string(x.fg) + "/" + std::to_string(x.bg) + " then '" + y.glyph + "' " +
                          std::to_string(y.fg) + "/" + std::to_string(y.bg);
        return false;
      }
    }
  return a.size() == b.size();
}

// Waits (up to 3 s) until the pane shows exactly the cells and the cursor it showed before.
void expectScreenBack(E2eRun& run, const std::vector<std::vector<E2eCell>>& before, const E2eCursor& cursor) {
  std::string difference;
  bool same = false;
  for (int i = 0; i < 150 && !same; ++i) {
    same = sameCells(before, run.cells(), difference);
    if (!same) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  EXPECT_TRUE(same) << difference;
  // A hidden cursor's place is nobody's concern.
  if (!cursor.visible) {
    EXPECT_TRUE(run.waitForCursor(false));
    return;
  }
  EXPECT_TRUE(run.waitForCursor(true, cursor.row, cursor.col))
      << run.cursor().row << "," << run.cursor().col << " instead of " << cursor.row << "," << cursor.col;
}

void resize(E2eRun& run, int columns, int rows) {
  tmuxCommand(run.socket, {"resize-window", "-t", "0", "-x", std::to_string(columns), "-y", std::to_string(rows)});
}

// The number of bells among bytes.
long bells(const std::string& bytes) { return std::count(bytes.begin(), bytes.end(), '\a'); }
}  // namespace

// Started in a 60 x 20 terminal: the keys that would delete a letter (2 Enter F10 y Enter) and
// make one (3 Enter, a title, typing, F8), and Esc, each ring the bell and change nothing;
// enlarged, the main menu is there and takes keys again.
TEST_F(UnseenScreenTest, InATerminalTooSmallEveryKeyBeepsAndNothingChanges) {
  PtyProgram::Options options;
  options.controlling = true;
  options.rows = 20;
  options.columns = 60;
  PtyProgram run(dir, {}, options);
  ASSERT_TRUE(run.waitForOutput(enlarge));
  run.readUntilQuiet();
  auto files = snapshot();
  const std::vector<std::string> keys = {"2", "\r", f10, "y", "\r", "3", "\r", "N", "E", "W", "\r", "h", "i", f8, esc};
  size_t from = run.shown.size();
  for (const std::string& k : keys) {
    run.type(k);
    run.readUntilQuiet(k == esc ? 300 : 60);
  }
  EXPECT_EQ(bells(run.shown.substr(from)), static_cast<long>(keys.size()));
  EXPECT_EQ(run.shown.find("MANAGEMENT MENU"), std::string::npos) << "a screen was drawn in a terminal too small";
  EXPECT_EQ(snapshot(), files);
  EXPECT_FALSE(run.waitForExit(100).has_value()) << "Esc left the program";

  run.resize(25, 80);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
  run.type(esc);  // the menu takes keys again: Esc leaves for the main program
  EXPECT_EQ(run.waitForExit(), 0);
  EXPECT_EQ(snapshot(), files);
}

// Shrunk in the middle of the list, the title entry and the editor, each screen's own keys
// act nowhere; enlarged, the terminal shows the screen it showed before, cell for cell, with
// the cursor where it was, and the screen then takes keys again.
TEST_F(UnseenScreenTest, AScreenShrunkAndEnlargedComesBackExactlyAsItWas) {
  SKIP_WITHOUT_E2E();
  struct Case {
    const char* screen;
    std::vector<std::string> reach;  // keys from the main menu, then what shows the screen is up
    const char* shown;
    std::vector<std::string> unseen;  // the keys typed while the terminal is too small
    std::vector<std::string> after;   // keys once it fits again, and what they show
    const char* afterShown;
  };
  const Case cases[] = {
      {"the letter list", {"2", "Enter"}, "LETTER 2", {"F10", "y", "Enter", "Down", "Enter", "Escape"},
       {"F10"}, "Press Y or N and Enter."},
      {"the title entry", {"3", "Enter"}, "Type the name of your document", {"N", "E", "W", "Enter", "Escape"},
       {"Escape"}, "MANAGEMENT MENU"},
      {"the editor", {"2", "Enter", "Enter"}, "Line of letter 1", {"x", "y", "Enter", "F6", "F8", "Escape", "Escape"},
       {"z"}, " C= 2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.screen);
    E2eRun run(dir);
    ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
    for (const std::string& k : c.reach) run.keys({k});
    ASSERT_TRUE(run.waitForText(c.shown));
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    auto before = run.cells();
    E2eCursor cursor = run.cursor();
    auto files = snapshot();

    resize(run, 60, 20);
    ASSERT_TRUE(run.waitForText(enlarge));
    for (const std::string& k : c.unseen) {
      run.keys({k});
      std::this_thread::sleep_for(std::chrono::milliseconds(k == "Escape" ? 100 : 30));
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(snapshot(), files);
    resize(run, 80, 25);
    ASSERT_TRUE(run.waitForTextGone(enlarge));
    expectScreenBack(run, before, cursor);
    EXPECT_EQ(snapshot(), files);

    for (const std::string& k : c.after) run.keys({k});
    EXPECT_TRUE(run.waitForText(c.afterShown)) << "the screen takes no keys once the terminal fits";
  }
}

// Ctrl+L after another process wrote to the program's terminal (as `wall` or a job in the
// background does): in tmux, for every kind of terminal, the pane shows again exactly what it
// showed before, on the main menu, the list, the title entry and the editor.
TEST_F(UnseenScreenTest, CtrlLDrawsTheScreenAgainAfterAnotherProcessWroteToTheTerminal) {
  SKIP_WITHOUT_E2E();
  struct Screen {
    std::vector<std::string> reach;  // keys from the screen before
    const char* shown;
  };
  const Screen screens[] = {
      {{}, "MANAGEMENT MENU"},
      {{"2", "Enter"}, "LETTER 2"},
      {{"Escape", "3", "Enter"}, "Type the name of your document"},
      {{"A", "Enter"}, " L= 1 C= 1"},
  };
  for (const char* term : terminalKinds) {
    SCOPED_TRACE(term);
    E2eRun run(dir, {std::string("TERM=") + term});
    std::optional<std::string> tty = tmuxCommand(run.socket, {"display-message", "-p", "-t", "0", "#{pane_tty}"});
    ASSERT_TRUE(tty && !tty->empty());
    std::string ttyPath = tty->substr(0, tty->find('\n'));
    for (const Screen& s : screens) {
      SCOPED_TRACE(s.shown);
      for (const std::string& k : s.reach) {
        run.keys({k});
        // Esc is told from the start of a key's sequence by what follows it within its delay.
        if (k == "Escape") std::this_thread::sleep_for(std::chrono::milliseconds(100));
      }
      ASSERT_TRUE(run.waitForText(s.shown));
      std::this_thread::sleep_for(std::chrono::milliseconds(200));
      auto before = run.cells();
      E2eCursor cursor = run.cursor();

      // Another process writes to the terminal: a line at the cursor, then a new line.
      pid_t writer = ::fork();
      if (writer == 0) {
        int fd = ::open(ttyPath.c_str(), O_WRONLY | O_NOCTTY);
        const char line[] = "\r\nBroadcast message from root: the system goes down\r\n";
        if (fd < 0 || ::write(fd, line, sizeof line - 1) < 0) ::_exit(1);
        ::_exit(0);
      }
      int status = 0;
      ASSERT_EQ(::waitpid(writer, &status, 0), writer);
      ASSERT_EQ(status, 0);
      ASSERT_TRUE(run.waitForText("Broadcast message from root"));

      run.keys({"C-l"});
      ASSERT_TRUE(run.waitForTextGone("Broadcast message from root"));
      expectScreenBack(run, before, cursor);
    }
  }
}

// The same on libvterm, a model terminal of its own, fed what the program sends through a
// pseudo-terminal: the garbled screen comes back cell for cell, and Ctrl+L rings no bell. Also
// without Unicode, where the frames are the terminal's line-drawing set.
TEST_F(UnseenScreenTest, CtrlLDrawsTheScreenAgainOnAModelTerminal) {
  SKIP_WITHOUT_VTERM();
  for (const char* locale : {"LC_ALL=C.UTF-8", "LC_ALL=C"}) {
    SCOPED_TRACE(locale);
    bool utf8 = std::string(locale) == "LC_ALL=C.UTF-8";
    PtyProgram run(dir, {locale});
    VtermScreen terminal(25, 80, utf8);
    size_t fed = 0;
    auto feedAll = [&] {
      run.readUntilQuiet(100);
      terminal.feed(std::string_view(run.shown).substr(fed));
      fed = run.shown.size();
    };
    auto cellsOf = [&] {
      std::vector<VtermCell> cells;
      for (int r = 0; r < 25; ++r)
        for (int c = 0; c < 80; ++c) cells.push_back(terminal.cell(r, c));
      return cells;
    };
    // Cells as they look: a blank's foreground is never seen (the writer keeps blanks by it).
    auto same = [](const std::vector<VtermCell>& a, const std::vector<VtermCell>& b) {
      for (size_t i = 0; i < a.size(); ++i) {
        bool blank = a[i].glyph == U' ' && b[i].glyph == U' ';
        if (a[i].glyph != b[i].glyph || a[i].bg != b[i].bg || a[i].reverse != b[i].reverse ||
            (!blank && a[i].fg != b[i].fg))
          return false;
      }
      return true;
    };
    ASSERT_TRUE(run.waitForOutput("MANAGEMENT"));
    const std::vector<std::vector<std::string>> steps = {{}, {"1", "\r"}, {esc, "3", "\r"}, {"A", "\r", "hello"}};
    for (const auto& keys : steps) {
      for (const std::string& k : keys) {
        run.type(k);
        run.readUntilQuiet(k == esc ? 200 : 60);
      }
      feedAll();
      auto before = cellsOf();
      int row = terminal.cursorRow(), col = terminal.cursorColumn();
      terminal.feed("\x1b[31m\r\nBroadcast message from root\x1b[0m\r\n\r\n");
      ASSERT_FALSE(same(before, cellsOf()));
      run.type("\x0c");
      feedAll();
      EXPECT_TRUE(same(before, cellsOf())) << "after keys " << testing::PrintToString(keys);
      EXPECT_EQ(terminal.cursorRow(), row);
      EXPECT_EQ(terminal.cursorColumn(), col);
    }
    EXPECT_EQ(bells(run.shown), 0) << "a bell rang";
    // Esc twice leaves the editor without saving, then the list and the menu.
    for (int i = 0; i < 4; ++i) {
      run.type(esc);
      run.readUntilQuiet(200);
    }
    EXPECT_EQ(run.waitForExit(), 0);
  }
}

// A paste is handled key by key without the editor's status redrawn for each: once it is used
// up, the terminal shows the status of its last key (as the same keys typed one at a time on
// the memory screen give it), also when the last key is one the editor refuses.
TEST_F(UnseenScreenTest, APasteEndsWithTheStatusOfItsLastKey) {
  SKIP_WITHOUT_VTERM();
  std::string text;
  for (int i = 0; i < 24; ++i) text += "word ";
  text += "and the last";
  const std::string f11 = "\x1b[23~";  // refused by the editor

  // The status the keys give, typed one at a time.
  for (Key k : {Key{'3'}, keyEnter, Key{'P'}, keyEnter}) device().script.push_back(k);
  for (char c : text) device().script.push_back(static_cast<unsigned char>(c));
  device().script.push_back(keyF11);
  try {
    runProgram();
  } catch (const ScriptEnded&) {
  }
  std::string expected = row(1, 65, 16);
  ASSERT_NE(expected.find(" L= 2 C="), std::string::npos) << expected;

  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT"));
  run.openNewLetter("P");
  ASSERT_TRUE(run.waitForOutput(" L= 1 C= 1"));
  size_t from = run.shown.size();
  run.type(text + f11);  // in one write, as a paste comes
  run.readUntilQuiet(200);
  VtermScreen terminal(25, 80, true);
  terminal.feed(run.shown);
  std::string shown;
  shown += rowText(terminal, 0, 64, 80);
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(bells(run.shown.substr(from)), 1);
}

// A paste is one step of the undo history from its first key on: a paste that begins with a
// blank (a word pasted after others) is taken back whole by one Ctrl+Z, the first key being
// read together with the rest as much as any other.
TEST_F(UnseenScreenTest, APasteThatBeginsWithABlankIsOneUndoStep) {
  SKIP_WITHOUT_VTERM();
  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT"));
  run.openNewLetter("P");
  ASSERT_TRUE(run.waitForOutput(" L= 1 C= 1"));
  for (const char* k : {"alpha", "\r", " beta"}) {  // the last in one write, as a paste comes
    run.type(k);
    run.readUntilQuiet(100);
  }
  run.type("\x1a");  // Ctrl+Z
  run.readUntilQuiet(200);
  VtermScreen terminal(25, 80, true);
  terminal.feed(run.shown);
  std::string status, second;
  status += rowText(terminal, 0, 64, 80);
  second += rowText(terminal, 3, 4, 20);
  EXPECT_NE(status.find(" L= 2 C= 1 "), std::string::npos) << status;
  EXPECT_EQ(second, std::string(16, ' '));
}

// A command that waits on its own at the end of a paste (here the tab ruler, F4): while it
// waits, the status shows the line and column the paste's last typed key left, not those of a
// key before the paste.
TEST_F(UnseenScreenTest, ACommandThatWaitsAfterAPasteShowsTheStatusOfItsLastKey) {
  SKIP_WITHOUT_VTERM();
  std::string text;
  for (int i = 0; i < 24; ++i) text += "word ";
  text += "and the last";

  for (Key k : {Key{'3'}, keyEnter, Key{'P'}, keyEnter}) device().script.push_back(k);
  for (char c : text) device().script.push_back(static_cast<unsigned char>(c));
  try {
    runProgram();
  } catch (const ScriptEnded&) {
  }
  const std::string expected = row(1, 65, 16);
  ASSERT_NE(expected.find(" L= 2 C="), std::string::npos) << expected;

  PtyProgram run(dir);
  ASSERT_TRUE(run.waitForOutput("MANAGEMENT"));
  run.openNewLetter("P");
  ASSERT_TRUE(run.waitForOutput(" L= 1 C= 1"));
  run.type(text + "\x1bOS");  // the text and F4 in one write, as a paste comes
  run.readUntilQuiet(300);
  VtermScreen terminal(25, 80, true);
  terminal.feed(run.shown);
  std::string status, legend;
  status += rowText(terminal, 0, 64, 80);
  legend += rowText(terminal, 22, 0, 80);
  EXPECT_NE(legend.find("= Insert a tab"), std::string::npos) << legend;
  EXPECT_EQ(status, expected);
}
