#pragma once
// The real program (LETTERS_BINARY) on a pseudo-terminal (80 x 25 unless asked) that the test holds the
// other end of: the test reads what the program sends, types, and can make the terminal go
// away under it (closing its end), with or without the hang-up signal a controlling terminal
// gives. Standard input and output may be something other than the terminal instead.
//
//   PtyProgram run(dir, {"TERM=xterm"});
//   ASSERT_TRUE(run.waitForOutput("MANAGEMENT MENU"));
//   run.closeTerminal();
//   EXPECT_EQ(run.waitForExit(), 128 + SIGHUP);
//
// The destructor kills a program still running and reaps it, and removes its own files.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

class PtyProgram {
 public:
  enum class Stream { Terminal, DevNull, Pipe };
  struct Options {
    Stream input = Stream::Terminal;
    Stream output = Stream::Terminal;
    // The terminal is the program's controlling terminal (its own session): closing it then
    // also sends SIGHUP, as a terminal emulator's end does.
    bool controlling = false;
    // The terminal does not block (O_NONBLOCK, as some programs leave a terminal behind).
    bool nonBlocking = false;
    int rows = 25, columns = 80;  // the terminal's size
  };

  // Starts the program in dir. environment: "NAME=value" sets NAME, "NAME" alone removes it;
  // TERM=xterm-256color and LC_ALL=C.UTF-8 are set unless they are named.
  PtyProgram(const std::filesystem::path& dir, const std::vector<std::string>& environment = {});
  PtyProgram(const std::filesystem::path& dir, const std::vector<std::string>& environment, Options options);
  ~PtyProgram();
  PtyProgram(const PtyProgram&) = delete;
  PtyProgram& operator=(const PtyProgram&) = delete;

  // Reads the terminal until text has been sent (anywhere in everything sent so far).
  bool waitForOutput(std::string_view text, int timeoutMs = 5000);
  // Reads the terminal until the program has sent nothing for quietMs (at most timeoutMs).
  void readUntilQuiet(int quietMs = 200, int timeoutMs = 5000);
  // Sends bytes as typed.
  void type(std::string_view bytes);
  // From the main menu, a new personal letter under title: the editor waits at line 1, column 1.
  void openNewLetter(std::string_view title);
  // Gives the terminal a new size (the program hears of it as from a terminal window that
  // is resized when the terminal is its controlling one).
  void resize(int rows, int columns);
  // Closes the test's end: the terminal is gone.
  void closeTerminal();
  // The exit status once the program ended (128 + the signal when one killed it), reading the
  // terminal meanwhile; nothing on timeout.
  std::optional<int> waitForExit(int timeoutMs = 5000);
  // What the program wrote to standard error (complete once it ended).
  std::string errors();
  int pid() const { return child; }

  std::string shown;  // everything the program sent to the terminal (or to the output pipe)

 private:
  void pump(int timeoutMs);
  int master = -1;
  int outputPipe = -1;
  int child = -1;
  std::optional<int> status;
  std::filesystem::path workDir;  // standard error's file
};
