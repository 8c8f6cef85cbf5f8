#pragma once
// The letter editor's screen and command loop.
#include "app/flow.h"

Next enterEditor();  // builds the screen and runs the command loop until F8 or Esc Esc
