// What differs between the real host and the tests' headless one: the clocks and how the process ends.
#pragma once

#include <cstdint>
#include <ctime>

namespace platform::host {

// Milliseconds of a monotonic clock (the virtual clock under the headless back end).
uint64_t NowMs();
// The calendar's time, in seconds since the epoch: the system's clock (a clock that the test sets
// under the headless back end). Today's date and the time stamps of the files that the platform
// writes come from it.
std::time_t CalendarNow();
// The end has begun: every signal that can be held back is, until the process has ended, so that
// none stops, kills or interrupts it while the terminal is given back (the headless back end holds
// none).
void HoldSignals();
// Ends the process with the code (the headless back end throws headless::ProgramEnded instead).
[[noreturn]] void Exit(int code);

}  // namespace platform::host
