#pragma once
// The print helper, letters-print, beside this program's own executable: it draws the printer
// output as a PDF and sends it to the print server, so that this program loads neither cairo
// nor libcups. Started once for each print job (and for --pdf), in a session of its own with no
// terminal, so that nothing it says reaches the screen.
#include <sys/types.h>

#include <string>
#include <vector>

// The helper's path: letters-print in the directory of /proc/self/exe.
std::string printHelperPath();

// A helper at work on a print job: its standard input (the printer output goes there) and the
// socket on which it answers (its descriptor 3). Every descriptor is close-on-exec here.
struct PrintHelper {
  pid_t pid = -1;
  int input = -1;
  int control = -1;
};

// Starts the helper with these arguments; false with the reason.
bool startPrintHelper(const std::vector<std::string>& arguments, PrintHelper& helper, std::string& why);

// Closes what is left open and reaps the helper: at once when it has ended, else after a short
// wait, and killed when it still runs then. With stop, the helper is told to stop first
// (SIGTERM: it cancels its job and ends) and given only a moment, so that a print stopped
// while the helper waits for a silent server ends at once.
void endPrintHelper(PrintHelper& helper, bool stop = false);

// Runs the helper on `input` and gathers its standard output: false with the reason (what it
// said on standard error) when it fails.
bool runPrintHelper(const std::vector<std::string>& arguments, const std::string& input, std::string& output,
                    std::string& why);
