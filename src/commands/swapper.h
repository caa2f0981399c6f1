// The memory swapper: the program's memory image (the heap arena up to the top of the heap in use)
// copied out to expanded memory or to a swap file, the memory block shrunk while a program runs,
// and everything grown and copied back afterwards. The program starter reaches it only through the
// slots that start-up binds.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace swapper {

// The ends of the program when the image cannot come back: the block could not grow again, or the
// swap file or expanded memory failed (or changed) on the way back. Nothing is shown then.
inline constexpr int kGrowFailedExitCode = 255;
inline constexpr int kFileBackFailedExitCode = 254;
inline constexpr int kEmsBackFailedExitCode = 253;

inline constexpr std::size_t kFileChunkBytes = 32768;

// SwapAndExec's result when the image could not be copied out or the block not shrunk: the
// program was not started.
inline constexpr int kNotSwapped = 1;

struct SwapState {
  bool useEms = true;      // expanded memory may be used
  int32_t swapSize = 0;    // bytes of the image
  bool emsInUse = false;   // pages are allocated for the image
  bool fileInUse = false;  // the swap file is created and open
  uint16_t emsHandle = 0;
  uint8_t* emsFrame = nullptr;
  int swapFileHandle = -1;
  std::string swapFileName;  // at most 79 characters
};
extern SwapState state;

// The swapper's start-up step: nothing prepared, and its exit procedure at the head of the chain,
// which releases whatever is still prepared when the program ends.
void InitSwapper();

// Expanded memory (first) or a swap file of that name (second, when the drive has more free bytes
// than the image) made ready for the image up to regionEnd. False when neither could be had, when
// the image is empty, or while a swap is still prepared.
bool PrepareSwap(const uint8_t* regionEnd, std::string_view swapFileName);
// Copies the image out, shrinks the block, runs the program, grows the block and copies the image
// back: the program's DOS start result, or kNotSwapped when it was not started. Ends the program
// with kGrowFailedExitCode, kFileBackFailedExitCode or kEmsBackFailedExitCode when the image cannot
// come back whole.
int SwapAndExec(std::string_view programPath, std::string_view arguments);
// Gives up the pages, or closes and deletes the swap file; harmless when nothing is prepared.
void ReleaseSwap();

}  // namespace swapper
