#pragma once
// End-to-end runs: the real program (the binary named by LETTERS_BINARY, which CTest sets) in
// a terminal of its own (80 x 25 unless a test asks for another size), kept by a private tmux
// server. Tests type keys, wait for screens, read the screen back with its colours, and read
// the exit status.
//
//   TEST_F(SomePackageTest, EscLeavesForTheMainProgram) {
//     SKIP_WITHOUT_E2E();
//     makePackage();
//     E2eRun run(dir);                         // starts the program in the package directory
//     ASSERT_TRUE(run.waitForText("MANAGEMENT MENU"));
//     run.keys({"Escape"});
//     EXPECT_EQ(run.waitForExit(), 0);
//   }
//
// Always wait for a screen before typing: keys sent before the program reads the keyboard
// may be taken by the terminal's line editing instead.
#include <gtest/gtest.h>

#include <filesystem>
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// True when tmux is installed and LETTERS_BINARY names the program.
bool e2eAvailable();
#define SKIP_WITHOUT_E2E() \
  if (!e2eAvailable()) GTEST_SKIP() << "tmux or LETTERS_BINARY is missing"

// One cell of the terminal as the user sees it. Colours are PC palette numbers (the
// terminal's colour numbers mapped back), -1 for the terminal's default colour.
struct E2eCell {
  std::string glyph;  // the character shown, UTF-8 (" " for an empty cell); a character of the
                      // line-drawing set as the glyph it shows ("\u250C" for 'l', ...)
  int fg = -1;
  int bg = -1;
  bool bold = false, reverse = false;
};

// The pane's cursor as tmux has it: shown or hidden, and where (row and column from 0).
struct E2eCursor {
  bool visible = false;
  int row = -1, col = -1;
};

// One cell as a terminal attached to the tmux server shows it: colours are terminal colour
// numbers, -1 the default. (Unlike a capture of the pane, this keeps the colours of cells that
// were cleared rather than written.)
struct E2eViewCell {
  char32_t glyph = U' ';
  int fg = -1, bg = -1;
};

// The program running in a tmux pane; the destructor ends the pane and its tmux server.
struct E2eRun {
  // Starts the program with packageDir as its working directory, TERM=xterm-256color and a
  // UTF-8 locale; extraEnvironment adds or replaces settings ("LC_ALL=C", ...). After the
  // program ends, the pane stays (its terminal settings are recorded, see terminalSettings()).
  // columns and rows: the pane's size.
  explicit E2eRun(const std::filesystem::path& packageDir,
                  const std::vector<std::string>& extraEnvironment = {}, int columns = 80, int rows = 25);
  ~E2eRun();
  E2eRun(const E2eRun&) = delete;
  E2eRun& operator=(const E2eRun&) = delete;

  // Keys by tmux name, sent in order: "Enter", "Escape", "F1" ... "F10", "Up", "Down",
  // "Left", "Right", "PgUp", "PgDn", "Home", "End", "Ins", "Del", "Backspace", "Tab", or a
  // single character such as "1".
  void keys(std::initializer_list<std::string_view> names);
  // Text typed literally, character by character.
  void text(std::string_view typed);

  // Waits (polling every 20 ms) until text appears anywhere on the screen; false on timeout.
  bool waitForText(std::string_view wanted, int timeoutMs = 5000);
  // Waits until text is gone from the screen; false on timeout.
  bool waitForTextGone(std::string_view unwanted, int timeoutMs = 5000);

  // The screen now: 25 rows of 80 cells each (or the pane's size), as UTF-8 text.
  std::vector<std::string> screen();
  // One row (from 1) of screen().
  std::string row(int r);
  // Every cell with its colours: [row - 1][col - 1]. Blank stretches that the terminal
  // cleared rather than wrote may read as default colours: check colours on written cells.
  std::vector<std::vector<E2eCell>> cells();

  // The cursor now, and a wait (polling every 20 ms) until it is shown or hidden (and, with
  // row and col from 0, stands there); false on timeout.
  E2eCursor cursor();
  bool waitForCursor(bool visible, int row = -1, int col = -1, int timeoutMs = 5000);

  // The pane as a terminal of the pane's size attached to the server shows it (a tmux client
  // in a terminal of its own, read through libvterm); empty where libvterm is missing
  // (vtermAvailable()). Turns tmux's status line off.
  std::vector<std::vector<E2eViewCell>> attachedView();

  // The program's exit status once it has ended, waiting up to timeoutMs; nothing on timeout.
  std::optional<int> waitForExit(int timeoutMs = 5000);
  // `stty -a` of the pane's terminal taken right after the program ended (empty before).
  std::string terminalSettings();
  // The process id of the running program (0 when it is not known yet).
  int pid();
  // Sends a signal to the program.
  void signal(int sig);

  // Ends the pane and the tmux server (also done by the destructor): the terminal goes away.
  // Waits for the server, the pane's shell and the program to end, and reaps them; one that
  // still runs lostTerminalPatienceMs later fails the test (a program that outlives its
  // terminal) and is killed. Then removes the run's files.
  void kill();

  // Longer than the longest wait that does not watch the terminal (the lock's 10 s).
  static constexpr int lostTerminalPatienceMs = 15000;

  int columns = 80, rows = 25;         // the pane's size
  std::string socket;                 // the private tmux server's socket (a path)
  std::filesystem::path workDir;      // files of the run itself (status, settings)
  int serverPid = 0;                  // the tmux server, a child of this process
  int panePid = 0;                    // the pane's shell, which runs the program
};

// Runs tmux on the run's socket (tmux -S) with the given arguments; its standard output, or nothing
// when tmux failed.
std::optional<std::string> tmuxCommand(const std::string& socket, const std::vector<std::string>& args);

// From the main menu: a new letter titled `title` (typed as the terminal sends it), the editor
// waiting on its first line. False when a screen on the way did not come.
bool openNewLetter(E2eRun& run, std::string_view title);
