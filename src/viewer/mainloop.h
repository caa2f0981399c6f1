// The main key loop and every command that moves the view.
#pragma once

#include <cstdint>

namespace viewer {

extern uint8_t currentSectionIndex;

// Puts the view and the loop's own state back to program start.
void InitMainLoop();
void MainLoop();
int LastVisibleLine();
void UpdateBlock();
int CurrentSectionFirst();
int CurrentSectionLast();
void LineDown();
void LineUp();
void ShiftLeft8();
void ShiftRight8();
void QuitQuestion();

}  // namespace viewer
