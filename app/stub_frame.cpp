/*
 * Gives the screen-drawing calls empty bodies, so they draw nothing.
 */
#include "app/frame.h"
void drawScreenFrame(std::string_view, std::string_view, std::string_view) {}
void drawKeyLegend(std::string_view) {}
void refreshPageKeys(std::string_view) {}
void drawMenuBox() {}
