#pragma once
// Helper programs beside this one (letters-print, letters-spell): where they live, starting one
// in a session of its own with the descriptors it is given, and ending and reaping it.
#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

// The path of the helper program `name` in the directory of /proc/self/exe.
std::string helperProgramPath(const std::string& name);

// A descriptor moved above the standard ones and descriptor 3, close-on-exec (the same one when
// it is above them already).
int raisedDescriptor(int fd);
// Closes fd when it is open and marks it closed.
void closeDescriptor(int& fd);
// /dev/null opened for reading and writing, raised; -1 when it cannot be opened.
int nullDescriptor();

// Starts the program at path with these arguments and the given descriptors as its 0, 1, 2
// and (when control >= 0) 3, in a session of its own (no terminal: nothing it says reaches the
// screen), with the signals as a new program has them. The pid, or -1 with the error number in
// error.
pid_t spawnHelperProgram(const std::string& path, const std::vector<std::string>& arguments, int in, int out,
                         int err, int control, int& error);

// Reaps the helper at once when it has ended, else after waiting up to patience for it, and
// kills it when it still runs then; with stop it is told to stop first (SIGTERM). pid is -1
// afterwards.
void endHelperProgram(pid_t& pid, std::chrono::milliseconds patience, bool stop = false);
