// State of the run time's heap: the top of the arena and the free list kept inside its free blocks.
#pragma once

#include <cstddef>
#include <cstdint>

namespace dos {

inline constexpr std::size_t kHeapArenaBytes = 256 * 1024;
inline constexpr std::size_t kHeapGranule = 8;  // block sizes and addresses are multiples of this
inline constexpr uint32_t kNoBlock = 0xFFFFFFFF;

extern std::size_t heapTop;     // the end of the highest block in use, from the arena's start
extern uint32_t freeListHead;  // arena offset of the lowest free block below the top, or kNoBlock

void InitHeap();  // everything free, the arena zeroed

}  // namespace dos
