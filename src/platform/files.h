// State of the file services: the write fault that the tests inject through the headless back end;
// and their I/O results for the other services.
#pragma once

#include <cstdint>

namespace dos {

inline constexpr int64_t kNoWriteFault = -1;
// Bytes that WriteFile still puts on the disk before it fails as on a full disk; kNoWriteFault:
// writes never fail on purpose.
extern int64_t bytesBeforeWriteFault;

void InitFiles();  // no write fault

// The DOS I/O result for the errno of a failed file operation: 2 file not found, 3 path not found,
// 4 too many open files, 5 access denied (also for anything not named), 101 disk write error.
int OpenError(int error);

}  // namespace dos
