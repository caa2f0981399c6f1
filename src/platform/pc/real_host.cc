// The real host: the monotonic and the calendar clocks, the end of the process with its signals held
// back, programs run as its children, and the rights it was started with.
#include "platform/host.h"

#include <sys/auxv.h>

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

bool RaisedRights() { return getauxval(AT_SECURE) != 0; }

}  // namespace platform::host
