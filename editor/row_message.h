#pragma once
// The editor's message row (row 25), for everything but typing's own messages: a message that
// stands until the next key (what a find found, how many a replace replaced, the letter's
// counts, what the spelling walk did), and the letter-full refusal of a paste or an inserted
// letter. The command loop takes a standing message away before it hands on that key, and the
// insert indicator comes back where insert mode is on.
#include <string_view>

// Writes the message centred on row 25, columns 3 to 78, in the highlight pair.
void showRowMessage(std::string_view text);
// Writes the message from column 3 in the normal pair (the spelling walk's).
void showPlainRowMessage(std::string_view text);
// Before every key: blanks the row again when a message stands there.
void clearRowMessage();
// The letter-full message with a beep for the short pause, then the row as it was.
void refuseLetterFull();
