// The main key loop and every command that moves the view.
#pragma once

#include <cstdint>

namespace viewer {

extern uint8_t currentSectionIndex;

// Puts the view and the loop's own state back to program start.
void InitMainLoop();
// Reads and carries out keys until Q; the quit question may end the program instead.
void MainLoop();
// The next key, upper-cased (a scan code too: Alt-F1's 68h becomes Up's 48h).
uint8_t ReadUpperKey();
// The status rows and the whole text window, as after any pop-up or prompt.
void RedrawView();

int LastVisibleLine();
// The highest topLine the paging keys go to: the last line then stands on the last text row.
int LastTopLine();
// Lets a growing marked block follow the last visible line; run after every change of topLine.
void UpdateBlock();
// The first and last line of the section that holds topLine; lines before the first section
// count as section 1. CurrentSectionFirst also sets currentSectionIndex (0: before the first).
int CurrentSectionFirst();
int CurrentSectionLast();
void LineDown();
void LineUp();
void ShiftLeft8();
void ShiftRight8();
// Asks "Quit? (Y/N)" on the bottom row; Enter or Y ends the program.
void QuitQuestion();

}  // namespace viewer
