// Hands the text memory of the current mode and the BIOS cursor to the display back end.
#pragma once

#include <cstdint>

#include "platform/backend.h"

namespace platform::display {

inline constexpr int kPresentIntervalMs = 200;  // at most this often from the poll of long work

extern bool held;              // the back end has the display: from Take until GiveBack
extern bool presented;         // Present has run since Init
extern uint64_t lastPresentMs;  // host clock at the last Present

void Init();  // nothing presented yet; leaves `held` as it is
void Take(int argc, char** argv);  // opens the back end
void GiveBack();                   // closes the back end; harmless when it is not held

backend::Frame CurrentFrame();
void Present();       // while the display is held
void PresentIfDue();  // Present when kPresentIntervalMs have passed since the last one

}  // namespace platform::display
