// Start-up of the platform layer: adapter settings, heap arena, console and the display back end.
#pragma once

namespace platform {

// Keeps the command line for dos::ParamCount/ParamStr, reads the adapter settings from the
// environment, and takes the display (the terminal, or the headless screen of the tests).
// A terminal smaller than 80x25 ends the program with a clear message on standard error.
void Init(int argc, char** argv);

}  // namespace platform
