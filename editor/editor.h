#pragma once
// The letter editor's screen and command loop.
#include "app/flow.h"

Next enterEditor();  // builds the screen and runs the command loop until F8 or Esc Esc

// The status a run of typed-ahead keys left behind, drawn now: before a screen of its own
// (the preview) covers the editor, so that nothing of the editor is drawn over it later.
void drawStatusLeftBehindNow();
