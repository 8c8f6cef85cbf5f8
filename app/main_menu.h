#pragma once
// The main menu: three numbered items, a digit to choose and Enter to confirm.
#include <string_view>

#include "app/flow.h"

constexpr int menuItemColumn = 20;
constexpr int promptRow = 12;
constexpr int echoColumn = 63;

constexpr int itemRow(int n) { return 2 * n + 2; }
std::string_view menuItemText(int n);  // n 1-3

void showMainMenu();    // afterwards backedOut is nonzero, or menuChoice holds the confirmed choice
void readMenuChoice();
void helpOverMainMenu();  // the F2 handler: the help window, then the cursor back at the echo

// One pass of the main loop: the menu, then the back-up way out on Esc, or the library
// context of the confirmed choice and the screen that follows.
Next mainMenuPass();
Next dispatchMenuChoice();
