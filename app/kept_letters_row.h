#pragma once
// The main menu's row about letters kept aside (library/kept_letters.h): when the package
// holds recovery or conflict files of its own, row 17 (and 18 when the command is long) says
// how many and names the command that brings them back, in the hint colours. Without such a
// file nothing is drawn.
#include <cstddef>
#include <string>

void drawKeptLettersRow();

// The row itself, for count kept letters and the command (UTF-8, as a shell takes it).
void drawKeptLettersNote(size_t count, const std::string& commandUtf8);
