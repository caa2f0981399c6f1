// Start-up of the platform layer: adapter settings, heap arena, console and the display back end.
#pragma once

#include <string_view>

namespace platform {

// Whether the display can be taken: the terminal back end needs standard output to be a terminal,
// and a terminal to read keys from (standard input, or else the controlling terminal).
bool DisplayAtHand();

// The display taken, or left alone for the document written as text to standard output.
enum class Display { kTaken, kLeft };

// Keeps the command line for dos::ParamCount/ParamStr, reads the adapter, printer, expanded memory,
// safe-mode, mouse, clipboard and links settings from the environment, and takes the display (the
// terminal, or the headless screen of the tests) unless told to leave it. A terminal smaller than
// 80x24 shows only a notice until it grows. A setting in the environment that means nothing ends
// the program with a clear message on standard error, before the display is taken. Variable names
// are matched exactly.
void Init(int argc, char** argv, Display display = Display::kTaken);

// Puts every service at its start state: the BIOS with the given adapter and mode (a negative mode:
// the adapter's own), the console, the keyboard, the heap (the whole arena its memory block), no
// command line, no kept standard output, no exit procedure, no write fault, no printer, no open
// handle, the default expanded memory with no handle, no injected fault.
// Init and the tests' headless::Reset both call it. Returns false, for an unknown adapter name or a
// mode above 255, with the services at their start but the adapter a "vga" in mode 3.
bool InitServices(std::string_view adapter, int videoMode);

}  // namespace platform
