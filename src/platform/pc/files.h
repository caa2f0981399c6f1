// State of the file services: the write fault and the hook that the tests inject through the
// headless back end; and their I/O results for the other services.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace dos {

inline constexpr int64_t kNoWriteFault = -1;
// Bytes that WriteFile still puts on the disk before it fails as on a full disk; kNoWriteFault:
// writes never fail on purpose.
extern int64_t bytesBeforeWriteFault;

// Called after every WriteFile, so that a test can change the file system while a file is written.
extern std::function<void()> afterEachWrite;

// No write fault, no hook; and SIGXFSZ ignored from then on, so that a write past the file-size
// limit (RLIMIT_FSIZE) fails as any write fails (EFBIG) instead of ending the program: the swap
// file's, a file sent to and a printer file alike. A program started gets its default back
// (platform/pc/child.h).
void InitFiles();

// Whether the path names a regular file that can be opened to read (a link followed), looked at
// without waiting for a writer: what the file search accepts.
bool IsRegularFile(const std::string& path);

// The DOS error code for an errno of a file operation (kAccessDenied for one without its own).
int ErrorOf(int error);

}  // namespace dos
