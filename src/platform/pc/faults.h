// Faults that the tests inject into the services the memory swapper relies on, so that each of its
// failure paths can be taken on purpose. A fault is armed to strike one call: the services below
// ask Strikes() once per call and fail that call as the service would fail on its own. Every fault
// is disarmed at the platform's start (platform::InitServices, headless::Reset).
#pragma once

namespace faults {

enum class Point {
  kEmsAllocate,  // ems::AllocatePages gives kInternalError
  kEmsFrame,     // ems::GetPageFrame gives kInternalError
  kEmsMap,       // ems::MapPage gives kInternalError
  kCreate,       // dos::CreateFile gives kAccessDenied
  kSeek,         // dos::SeekFromStart gives kSeekError
  kWrite,        // dos::WriteHandle gives kWriteFault, nothing written
  kShortWrite,   // dos::WriteHandle writes half the bytes (rounded down) and reports that count
  kRead,         // dos::ReadHandle gives kReadFault, nothing read
  kShortRead,    // dos::ReadHandle reads half the bytes (rounded down) and reports that count
  kShrink,       // dos::ResizeMemoryBlock to a smaller size fails, the block unchanged
  kGrow,         // dos::ResizeMemoryBlock to a larger size fails, the block unchanged
  kFreeSpace,    // dos::FreeSpace reports no free cluster on a valid drive (stays last)
};

// The call at `point` after `successes` more calls that go through fails; only that one.
void FailAfter(Point point, int successes);
// For the services: true when this call at `point` is the one to fail (counts the call).
bool Strikes(Point point);
void Clear();  // every fault disarmed

}  // namespace faults
