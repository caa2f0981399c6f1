// The layout of the adapter's text memory, shared by the PC services that write it and the back
// ends that show it.
#pragma once

namespace platform::text_memory {

// The first page of the adapter's text memory: 80 columns of two-byte cells (character, attribute),
// 160 bytes a row, row-major.
inline constexpr int kColumns = 80;
inline constexpr int kRowBytes = 160;
inline constexpr int kMinRows = 24;   // a smaller terminal shows only a notice to enlarge it
inline constexpr int kMaxRows = 200;  // rows beyond this on a very tall terminal stay unused
inline constexpr int kTextMemoryBytes = kRowBytes * kMaxRows;

}  // namespace platform::text_memory
