#pragma once
// The help window over the current screen (the F2 trap handler).
void showHelp();
