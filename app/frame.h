#pragma once
// The common look of the screens: the frame and key legend of the library screens and the
// boxes of the main menu.
#include <string>
#include <string_view>

constexpr std::string_view legendText =
    "  Esc -BACK UP  F1 -CONTINUE  F2 -HELP  F3 -PRINT  F4 -MAIN MENU  PgUp   PgDn   ";

void drawScreenFrame(std::string_view screenTitle, std::string_view libraryTitle,
                     std::string_view legendMask);
void drawKeyLegend(std::string_view legendMask);
void refreshPageKeys(std::string_view legendMask);
void drawMenuBox();
