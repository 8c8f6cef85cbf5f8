#pragma once
// The letter list's own operations beside its screen.

// F10 on the list: asks Y or N and deletes the highlighted letter; true when it was deleted.
bool deleteSelectedLetter();
