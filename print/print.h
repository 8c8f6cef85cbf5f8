#pragma once
// Printing the highlighted letter of the list.
void printSelectedLetter();
