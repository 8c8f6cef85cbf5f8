#pragma once
// The question F8 asks before it writes over a letter that another user saved after this one
// opened it: Enter saves this letter and keeps theirs in a conflict file, Esc goes back to the
// letter. Written over the editor legend, as the Esc warning is.
#include <string_view>

// Asks, naming the conflict file their version will be kept in; the message row shows what it
// showed before F8. True on Enter; on Esc the legend is back and the cursor is in the letter. Other
// keys beep: with another user's words at stake, only the two named keys answer.
bool askToReplaceTheirVersion(std::string_view keptName);
