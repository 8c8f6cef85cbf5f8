#pragma once
// How this program is typed at a shell prompt, for the commands its hints name: "letters"
// when that name on PATH is this very program, else its own path (quoted for the shell when
// it needs to be), so that a hint works as printed.
#include <string>

std::string ownCommand();
