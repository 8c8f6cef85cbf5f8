#pragma once
// A message on the editor's message row (row 25) that stands until the next key: what a find
// found, how many a replace replaced, the letter's counts. The command loop takes it away before
// it hands on that key, and the insert indicator comes back where insert mode is on.
#include <string_view>

// Writes the message centred on row 25, columns 3 to 78, in the highlight pair.
void showRowMessage(std::string_view text);
// Before every key: blanks the row again when a message stands there.
void clearRowMessage();
