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

// The DOS error code for an errno of a file operation (kAccessDenied for one without its own).
int ErrorOf(int error);

}  // namespace dos
