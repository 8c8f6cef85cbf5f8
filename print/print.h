#pragma once
// Printing the highlighted letter of the list.
void printSelectedLetter();

// Printing the letter the program holds (the one being edited), lines 1..lineCount as they
// stand, unsaved changes included: "PRINTING" on row 23 while it runs, F10 or Esc stops. A
// printer that is not ready raises its error (RaisedError) for the caller to show.
void printHeldLetter(int lineCount);
