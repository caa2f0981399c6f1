// The armed faults: for each point, the calls that still go through before one fails.
#include "platform/pc/faults.h"

#include <array>
#include <cstddef>

namespace faults {

namespace {

constexpr int kDisarmed = -1;
constexpr std::size_t kPoints = static_cast<std::size_t>(Point::kFreeSpace) + 1;  // the last point

std::array<int, kPoints> callsBeforeFault = [] {
  std::array<int, kPoints> calls{};
  calls.fill(kDisarmed);
  return calls;
}();

int& CallsBefore(Point point) { return callsBeforeFault[static_cast<std::size_t>(point)]; }

}  // namespace

void FailAfter(Point point, int successes) { CallsBefore(point) = successes < 0 ? kDisarmed : successes; }

bool Strikes(Point point) {
  int& calls = CallsBefore(point);
  if (calls == kDisarmed) return false;
  if (calls-- > 0) return false;
  calls = kDisarmed;
  return true;
}

void Clear() { callsBeforeFault.fill(kDisarmed); }

}  // namespace faults
