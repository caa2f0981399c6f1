// The program starter: a program line parsed into its program, arguments and options, the screen
// handed over, the program found along PATH and run (through the swapper's slots, or directly),
// and the viewer's screen taken back with a failure told in its own words.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace starter {

// The three operations of the swapper, as start-up binds them.
using PrepareSwapHook = bool (*)(const uint8_t* regionEnd, std::string_view swapPath);
using SwapExecHook = int (*)(std::string_view programPath, std::string_view arguments);
using ReleaseSwapHook = void (*)();

struct StarterState {
  PrepareSwapHook prepareSwapHook = nullptr;
  SwapExecHook swapExecHook = nullptr;
  ReleaseSwapHook releaseSwapHook = nullptr;
  uint16_t launchResult = 0;  // 0 the program ran; else the DOS error of its start, or 1
  char swapFileDigit = '1';   // of "qzswap1.$$$": rises while recent files of those names are there
};
extern StarterState state;

// No program started yet; the slots are left as start-up bound them.
void InitStarter();

// A program line's parts: the program's name as the viewer shows it (upper-cased), the command's
// own spelling of it, which the search uses, the arguments, and the two options.
struct ProgramCommand {
  std::string name;
  std::string spelling;
  std::string arguments;
  bool noPause = false;
  bool noSwap = false;
};
// "[X" options ":" command "]": up to two options -P (no pause) and -S (no swap) after the
// marker, the command up to the "]" (to the line's end when there is none; empty without a ":"),
// split at its first blank into the program and its arguments.
ProgramCommand ParseProgramLine(std::string_view line);

// Runs the program line's command with the screen handed over, and brings the viewer's screen
// back; every outcome is shown to the reader. The caller redraws the status rows and the page.
void RunProgram(std::string_view line);
// Finds and starts the program, through the swapper unless noSwap; sets launchResult. The system's
// vectors are given back only for the program's own run (dos::Execute): while the image goes out
// and comes back the viewer's own stay, so that an end asked for meanwhile ends it as any other.
void StartProgram(const ProgramCommand& command);

bool IsFixedDisk();
// A swap file of that DOS date is left over from an earlier day (years are not compared).
bool IsStaleSwapFile(uint16_t packedDate);

}  // namespace starter
