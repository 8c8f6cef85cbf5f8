#pragma once
// The command line. Started without arguments, as the main program starts it, the program
// runs its screens; the few options are for a keeper of the letters at a shell prompt.
//
//   letters --check    reports what is inconsistent in both libraries, changes nothing
//   letters --list     the letters of the libraries, one a line
//   letters --export   letters as text files (library/letter_text.h)
//   letters --import   text files or stray letter files in as new letters
//   letters --help     usage
//   letters --version  "letters " and the version
#include <cstdio>
#include <string>
#include <vector>

// Exit statuses of --check.
constexpr int exitCheckSound = 0;       // both libraries read soundly
constexpr int exitCheckProblems = 1;    // something is inconsistent: one line each on stdout
constexpr int exitCheckNoPackage = 2;   // no init.dat in the working directory
// An option the program does not know: usage on standard error.
constexpr int exitUsage = 2;

// Acts on the arguments after the program name (there is at least one) and returns the exit
// status. Writes to `out` and `err`. Only --import changes the package in the working
// directory, and only through the save the editor's F8 uses; the other options read it and
// never create, open for writing or change any file of it.
int runCommandLine(const std::vector<std::string>& arguments, std::FILE* out, std::FILE* err);
