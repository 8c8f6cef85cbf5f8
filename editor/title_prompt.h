#pragma once
// The editor's commands that ask for a letter's title on the rows of its key legend: Ctrl+O
// puts another letter in above the cursor's line, Ctrl+S saves the letter as a new personal
// letter. The legend comes back after each.
#include <optional>
#include <string>
#include <string_view>

#include "editor/editor_screen.h"

// Asks for a title on rows 20 to 23 under `question`: typed in capitals into a field of 50
// characters, taken with Enter (a blank title is refused with a beep), Esc to go back. The title
// as the library stores it, or nothing after Esc. `problem`, when not empty, is shown under the
// field first (why the last title was refused). The legend is not drawn again here.
std::optional<std::string> askTitle(std::string_view question, std::string_view problem = {});
// A line of text on row 22 of the prompt, for the short pause, then the row blank again.
void tellOnPrompt(std::string_view text);

Step insertAnotherLetter();  // Ctrl+O
Step saveAsNewLetter();      // Ctrl+S
