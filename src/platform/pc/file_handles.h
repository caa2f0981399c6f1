// State of the DOS handle table: the open files of drive C: and the expanded memory device, and
// the hook that the tests set on the transfers.
#pragma once

#include <functional>

namespace dos {

inline constexpr int kNoDescriptor = -1;  // a device handle: no file behind it

// A new handle for the open descriptor (or a device), which the table then owns;
// kTooManyOpenFiles, with the descriptor closed, when every handle is in use.
int TakeHandle(int descriptor, int& handle);
// Called after every WriteHandle (with true) and ReadHandle (false) of a file, so that a test can
// act while the swap file is written or read: look at the signal state, or send a signal.
extern std::function<void(bool wrote)> afterEachHandleTransfer;
void InitFileHandles();  // every handle closed, no hook
// The open file's modification time set to the calendar's now (platform/host.h), as DOS stamps a
// file when it is made and when a handle that wrote to it (or its duplicate) is closed.
void StampWithCalendar(int descriptor);

}  // namespace dos
