// The real host: the monotonic and the calendar clocks, the end of the process with its signals held
// back, and programs run as its children.
#include "platform/host.h"

#include <chrono>
#include <csignal>
#include <cstdlib>

#include "platform/pc/child.h"

namespace platform::host {

uint64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

std::time_t CalendarNow() { return std::time(nullptr); }

void HoldSignals() {
  sigset_t all;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, nullptr);
}

void Exit(int code) { std::exit(code); }

int RunProgram(const std::string& path, const std::vector<std::string>& words) { return child::Run(path, words); }

}  // namespace platform::host
