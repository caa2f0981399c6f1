// The real host: the monotonic clock and the end of the process.
#include "platform/host.h"

#include <chrono>
#include <cstdlib>

namespace platform::host {

uint64_t NowMs() {
  using namespace std::chrono;
  return duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count();
}

void Exit(int code) { std::exit(code); }

}  // namespace platform::host
