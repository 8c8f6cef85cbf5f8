#pragma once
// The letter list's own operations beside its screen.
#include <string>

// F10 on the list: asks Y or N and deletes the highlighted letter; true when it was deleted.
bool deleteSelectedLetter();

// After a save that kept another user's version in a conflict file: the next showing of the
// list says where it is, on rows 24 and 25 in the highlight pair for a short pause, as the
// title entry says a title is in use.
void tellTheirVersionOnList(const std::string& path);
