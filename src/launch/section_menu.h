// The full-screen menu of the document's sections.
#pragma once

#include <cstdint>

namespace launch {

extern uint8_t selectedSection;

void InitSectionMenu();  // selectedSection = 1
// Runs the menu until the reader accepts, cancels or quits (quitting ends the program).
void SectionMenu();

}  // namespace launch
