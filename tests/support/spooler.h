#pragma once
// The print spooler script as the tests run it: started on a package directory in a process
// group of its own, with the environment the test gives it, and stopped and reaped at the
// end. Also a way to run a command-line tool and read what it printed.
#include <sys/types.h>

#include <filesystem>
#include <string>
#include <vector>

// The source tree: LETTERS_SOURCE (set by CTest), else the one this file is in.
std::filesystem::path sourceRoot();

// A tool's exit status (-1 when it did not exit normally or did not start) and its output.
struct ToolRun {
  int status = -1;
  std::string out;
};
// Runs argv[0] (looked up in PATH) with the environment plus extraEnvironment ("NAME=value"
// replaces NAME); standard input is /dev/null, standard error goes to errFile when given.
ToolRun runTool(const std::vector<std::string>& argv, const std::vector<std::string>& extraEnvironment = {},
                const std::string& errFile = "");

// Starts argv[0] (a path) with exactly the environment env: standard input from /dev/null,
// standard output and error appended to outFile and errFile ("" for /dev/null), in a
// process group of its own when ownGroup, with the default action for SIGHUP, SIGINT, SIGTERM
// and SIGPIPE and no signal blocked. Should the test process end first it gets SIGTERM, so a
// test that crashes leaves nothing running. The process id, or -1.
pid_t startProcess(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& outFile, const std::string& errFile, bool ownGroup);

// The environment with the given settings added, or replacing those of the same name.
std::vector<std::string> environmentWith(const std::vector<std::string>& extra);

// True when the file at path is a FIFO.
bool isFifo(const std::filesystem::path& path);

// Sends one print job to the spooler reading packageDir/LPT1, as the program does: opens the
// FIFO (waiting up to 3 seconds for a reader), writes the bytes and closes it. False when
// nobody read it or the bytes did not all go.
bool sendPrintJob(const std::filesystem::path& packageDir, const std::string& bytes);

// scripts/letters-print-spooler.sh running on a package directory; its standard error goes
// to the file errLog.
struct SpoolerRun {
  // Starts the script with the given arguments (the package directory among them) and the
  // environment plus extraEnvironment. Waits until the script reads packageDir/LPT1.
  SpoolerRun(const std::filesystem::path& packageDir, const std::vector<std::string>& arguments,
             const std::vector<std::string>& extraEnvironment, const std::filesystem::path& errLog);
  ~SpoolerRun();
  SpoolerRun(const SpoolerRun&) = delete;
  SpoolerRun& operator=(const SpoolerRun&) = delete;

  // Sends a signal to the script alone, or to its whole process group (the script and the
  // commands it runs).
  void signal(int sig);
  void signalGroup(int sig);
  // The script's exit status once it has ended within timeoutMs; -1 when a signal ended it,
  // -2 when it still runs.
  int waitForExit(int timeoutMs);

  pid_t pid = -1;
  bool ready = false;  // the script reads LPT1
};
