#pragma once
// The screens and where control goes between them. Each screen returns the screen that
// follows, and one loop runs them, so going list -> editor -> list any number of times never
// grows the call stack.
enum class Next {
  MainMenu,     // a new pass of the main loop
  LetterList,   // the list of the current library, from its start
  TitleEntry,   // a new letter from the main menu's third item
  Editor,       // the editor on the letter and title now in the program state
};

// Start-up and the main loop until the program ends; returns the exit status. In a scripted
// run it also ends by ScriptEnded or ChainedAway propagating to the caller.
int runProgram();
