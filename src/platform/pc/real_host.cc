// The real host: the monotonic and the calendar clocks, the end of the process with its signals held
// back, programs run as its children, and the rights it was started with.
#include "platform/host.h"

#include <sys/auxv.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <exception>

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

// The C++ library's handler of an exception that nobody catches writes the exception's type by
// name, through a demangler that is 50 KB of the program. The viewer throws nothing of its own: an
// exception could come only from the library (memory that cannot be had), and its end aborts as
// the library's handler does, without the name.
namespace __gnu_cxx {

void __verbose_terminate_handler() { std::abort(); }

}  // namespace __gnu_cxx
