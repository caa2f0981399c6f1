// Start-up: the module start order, the colour scheme from the command line, and the first screen.
#pragma once

namespace startup {

// Starts the modules in their order and runs the viewer; never returns.
[[noreturn]] void RunViewer();
// The inits of every module in program order; tests call it too.
void StartModules();
void StartUp();
void ApplySchemeArgument();
void NormaliseSectionTitles();

}  // namespace startup
