// State of the console output at the BIOS cursor: the text attribute and the console window.
#pragma once

#include <cstdint>

namespace dos {

// The window in screen coordinates (columns 1..80, rows from 1). While `windowIsScreen` its last row
// follows the screen's, so a resized terminal keeps a whole-screen console.
struct ConsoleWindow {
  int x1, y1, x2, y2;
};
extern ConsoleWindow window;
extern bool windowIsScreen;
extern uint8_t textAttr;

void InitConsole();  // attribute 07h, window the whole screen; the cursor is the BIOS's own

}  // namespace dos
