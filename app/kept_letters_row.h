#pragma once
// The main menu's row about letters kept aside (library/kept_letters.h): when the package
// holds recovery or conflict files of its own, rows 17 (and 18 when the command is long) say
// how many and name the command that brings them back, in the hint colours. Without such a
// file nothing is drawn.
void drawKeptLettersRow();
