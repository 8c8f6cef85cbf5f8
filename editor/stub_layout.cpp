/*
 * Refuses each layout command the same way: a beep, the letter left untouched, and AwaitKey as the
 * next step.
 */
#include "editor/layout_commands.h"
#include "platform/keyboard.h"
Step moveToNextTab() { beep(); return Step::AwaitKey; }
Step setTabStops() { beep(); return Step::AwaitKey; }
Step toggleTopOfPage() { beep(); return Step::AwaitKey; }
Step centerCurrentLine() { beep(); return Step::AwaitKey; }
Step reformatCommand() { beep(); return Step::AwaitKey; }
Step justifyCommand() { beep(); return Step::AwaitKey; }
