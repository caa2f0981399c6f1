// Start-up and shutdown: the module start order, the first screen, and the screen given back.
#pragma once

#include <cstdint>
#include <string>

namespace startup {

extern int screenRows;
extern uint8_t savedConsoleAttr;
extern std::string helpPath;  // at most 80 characters
extern bool helpFound;
extern std::string marginString;  // marginWidth blanks
extern int titleWidth;

// Starts the modules in their order and runs the viewer; never returns.
[[noreturn]] void RunViewer();
void StartModules();
void StartUp();
void ShutDown();
void PrepareScreen();
void ApplySchemeArgument();
void NormaliseSectionTitles();

}  // namespace startup
