// What differs between the real host and the tests' headless one: the clock and how the process ends.
#pragma once

#include <cstdint>

namespace platform::host {

// Milliseconds of a monotonic clock (the virtual clock under the headless back end).
uint64_t NowMs();
// Ends the process with the code (the headless back end throws headless::ProgramEnded instead).
[[noreturn]] void Exit(int code);

}  // namespace platform::host
