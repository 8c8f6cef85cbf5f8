#pragma once
// F5 on the letter list: a new personal letter filled in from the highlighted form. The title
// entry asks for the new letter's title, then each field of the form is asked on rows 20 to 22,
// and the editor opens on the filled letter; the form itself is only read.
#include <optional>

#include "app/flow.h"

// Fills in the highlighted letter. Gives the editor (on the new personal letter) when the
// user went through every question; nothing when the letter holds no fields or the user
// backed out with Esc, and then the list's library and letter state are as they were (the
// caller draws the list again).
std::optional<Next> fillInSelectedLetter();
