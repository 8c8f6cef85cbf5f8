#pragma once
// Editor commands for layout: tab stops, page-break marks, centring and reformatting.
#include "editor/editor_screen.h"

Step moveToNextTab();       // F1
Step setTabStops();         // F4: the tab ruler, until F1 confirms
Step toggleTopOfPage();     // F3
Step centerCurrentLine();   // F2
Step reformatCommand();     // F5
Step justifyCommand();      // F6
