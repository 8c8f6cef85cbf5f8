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

// Double-line frame characters of code page 437.
constexpr char boxTopLeft = static_cast<char>(201);
constexpr char boxHorizontal = static_cast<char>(205);
constexpr char boxTopRight = static_cast<char>(187);
constexpr char boxVertical = static_cast<char>(186);
constexpr char boxBottomLeft = static_cast<char>(200);
constexpr char boxBottomRight = static_cast<char>(188);

// One line of a double frame: the left corner, `inner` horizontal lines, the right corner.
std::string boxLine(char left, int inner, char right);
