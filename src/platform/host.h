// What differs between the real host and the tests' headless one: the clocks, how the process ends
// and how a program runs.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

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
// Runs the program at the path with the words as its argv while the display is lent to it (the
// headless back end runs the fake programs that the test made): 0, or the DOS error of the start.
int RunProgram(const std::string& path, const std::vector<std::string>& words);
// The process runs with rights that its caller does not have (set-user-ID, set-group-ID or file
// capabilities), as the kernel said at its start (AT_SECURE); the headless back end fakes it.
bool RaisedRights();

}  // namespace platform::host
