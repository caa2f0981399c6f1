// The run time's heap: first fit from one static arena, with the free blocks below the top kept in
// an address-ordered list inside the blocks themselves, neighbours merged, and the top lowered when
// the highest block is freed. The arena is the program's memory block, which can be shrunk to give
// its pages back to the system and grown again.
#include "platform/pc/heap.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <span>

#include "platform/pc/dos.h"
#include "platform/pc/faults.h"

namespace dos {

std::size_t heapTop = 0;
uint32_t freeListHead = kNoBlock;

namespace {

// Aligned for the largest page size of the systems we run on, so that the block's pages are the
// arena's alone.
constexpr std::size_t kArenaAlignment = 64 * 1024;
static_assert(kHeapArenaBytes % kArenaAlignment == 0);

// The arena is aligned at run time within room for it and for its alignment: aligned in the
// image, it would align the program's whole data segment so, and the linker would pad the program
// file with a page to keep that segment's place.
std::array<uint8_t, kHeapArenaBytes + kArenaAlignment> arenaRoom;
std::span<uint8_t, kHeapArenaBytes> Arena() {
  const auto room = reinterpret_cast<std::uintptr_t>(arenaRoom.data());
  return std::span<uint8_t, kHeapArenaBytes>{
      reinterpret_cast<uint8_t*>((room + kArenaAlignment - 1) & ~(kArenaAlignment - 1)), kHeapArenaBytes};
}
// The highest the top has been since the last reset: the arena is zero above it.
std::size_t usedHighWater = 0;
// The memory block's size: nothing above it is handed out, and its whole pages above are gone.
std::size_t blockBytes = kHeapArenaBytes;

// The record at the start of every free block.
struct FreeBlock {
  uint32_t next;  // offset of the next free block above this one, or kNoBlock
  uint32_t size;
};

FreeBlock ReadBlock(uint32_t offset) {
  FreeBlock block;
  std::memcpy(&block, Arena().data() + offset, sizeof block);
  return block;
}

void WriteBlock(uint32_t offset, FreeBlock block) { std::memcpy(Arena().data() + offset, &block, sizeof block); }

// Points the link before a block (the list head, or the previous block's next) at `target`.
void Relink(uint32_t previous, uint32_t target) {
  if (previous == kNoBlock) {
    freeListHead = target;
    return;
  }
  FreeBlock block = ReadBlock(previous);
  block.next = target;
  WriteBlock(previous, block);
}

std::size_t BlockSize(std::size_t bytes) {
  return (std::max<std::size_t>(bytes, 1) + kHeapGranule - 1) / kHeapGranule * kHeapGranule;
}

// Takes `size` bytes from the front of the first free block that has them; kNoBlock when none has.
uint32_t TakeFromFreeList(std::size_t size) {
  uint32_t previous = kNoBlock;
  for (uint32_t offset = freeListHead; offset < blockBytes; previous = offset, offset = ReadBlock(offset).next) {
    const FreeBlock block = ReadBlock(offset);
    if (block.size < size || offset + block.size > blockBytes) continue;
    if (block.size == size) {
      Relink(previous, block.next);
    } else {
      const auto rest = static_cast<uint32_t>(offset + size);
      WriteBlock(rest, {block.next, static_cast<uint32_t>(block.size - size)});
      Relink(previous, rest);
    }
    return offset;
  }
  return kNoBlock;
}

uint32_t EndOf(uint32_t offset) { return offset + ReadBlock(offset).size; }

// The free blocks next to an offset that is not free itself.
struct Neighbours {
  uint32_t beforeBelow;  // the free block before `below`, or kNoBlock
  uint32_t below;        // the highest free block under the offset, or kNoBlock
  uint32_t above;        // the lowest free block over it, or kNoBlock
};

Neighbours FindNeighbours(uint32_t offset) {
  Neighbours around{kNoBlock, kNoBlock, freeListHead};
  // The list is in address order: only blocks below the offset are read.
  while (around.above != kNoBlock && around.above < offset) {
    around.beforeBelow = around.below;
    around.below = around.above;
    around.above = ReadBlock(around.above).next;
  }
  return around;
}

// With the last free block ending at the top, the top comes down to its start.
void LowerTop(uint32_t previous, uint32_t offset) {
  if (EndOf(offset) != heapTop) return;
  Relink(previous, kNoBlock);
  heapTop = offset;
}

std::size_t PageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }

// The offset of the first page that lies wholly at or above `bytes`.
std::size_t PageAbove(std::size_t bytes) { return (bytes + PageBytes() - 1) / PageBytes() * PageBytes(); }

// The arena's pages from `from` up to `to` (page offsets) go back to the system, unusable.
bool GiveBack(std::size_t from, std::size_t to) {
  if (from >= to) return true;
  return madvise(Arena().data() + from, to - from, MADV_DONTNEED) == 0 &&
         mprotect(Arena().data() + from, to - from, PROT_NONE) == 0;
}

// The arena's pages from `from` up to `to` are usable again.
bool TakeBack(std::size_t from, std::size_t to) {
  return from >= to || mprotect(Arena().data() + from, to - from, PROT_READ | PROT_WRITE) == 0;
}

}  // namespace

std::size_t MemoryBlockBytes() { return blockBytes; }

bool ResizeMemoryBlock(std::size_t bytes) {
  if (bytes > kHeapArenaBytes) return false;
  if (bytes < blockBytes) {
    if (faults::Strikes(faults::Point::kShrink) || !GiveBack(PageAbove(bytes), PageAbove(blockBytes))) return false;
  } else if (bytes > blockBytes) {
    if (faults::Strikes(faults::Point::kGrow) || !TakeBack(PageAbove(blockBytes), PageAbove(bytes))) return false;
  }
  blockBytes = bytes;
  return true;
}

void InitHeap() {
  TakeBack(PageAbove(blockBytes), kHeapArenaBytes);
  blockBytes = kHeapArenaBytes;
  std::fill_n(Arena().begin(), usedHighWater, 0);
  usedHighWater = 0;
  heapTop = 0;
  freeListHead = kNoBlock;
}

void* HeapAllocate(std::size_t bytes) {
  if (bytes > blockBytes) Terminate(kHeapExhaustedExitCode);
  const std::size_t size = BlockSize(bytes);
  uint32_t offset = TakeFromFreeList(size);
  if (offset == kNoBlock) {
    if (heapTop + size > blockBytes) Terminate(kHeapExhaustedExitCode);
    offset = static_cast<uint32_t>(heapTop);
    heapTop += size;
    usedHighWater = std::max(usedHighWater, heapTop);
  }
  return Arena().data() + offset;
}

void* HeapAllocateZeroed(std::size_t bytes) {
  const std::size_t zeroFrom = usedHighWater;  // nothing at or above it handed out since the start
  auto* block = static_cast<uint8_t*>(HeapAllocate(bytes));
  const auto offset = static_cast<std::size_t>(block - Arena().data());
  if (offset < zeroFrom) std::memset(block, 0, std::min(bytes, zeroFrom - offset));
  return block;
}

// A block that is not in use (outside the arena, above the top, or overlapping a free block) is
// left alone rather than corrupting the list, and so is one reaching above a shrunk memory block.
void HeapFree(void* block, std::size_t bytes) {
  const auto address = reinterpret_cast<std::uintptr_t>(block);
  const auto base = reinterpret_cast<std::uintptr_t>(Arena().data());
  if (address < base || address >= base + heapTop) return;
  const auto offset = static_cast<uint32_t>(address - base);
  const auto size = static_cast<uint32_t>(BlockSize(bytes));
  if (offset % kHeapGranule != 0 || offset + size > std::min(heapTop, blockBytes)) return;

  const Neighbours around = FindNeighbours(offset);
  const bool hasBelow = around.below != kNoBlock;
  const bool hasAbove = around.above != kNoBlock;
  if ((hasBelow && EndOf(around.below) > offset) || (hasAbove && offset + size > around.above)) return;

  FreeBlock freed{around.above, size};
  if (hasAbove && offset + size == around.above && around.above < blockBytes) {
    const FreeBlock above = ReadBlock(around.above);
    freed = {above.next, size + above.size};
  }
  if (hasBelow && EndOf(around.below) == offset) {
    WriteBlock(around.below, {freed.next, ReadBlock(around.below).size + freed.size});
    LowerTop(around.beforeBelow, around.below);
  } else {
    WriteBlock(offset, freed);
    Relink(around.below, offset);
    LowerTop(around.below, offset);
  }
}

std::size_t HeapTop() { return heapTop; }
std::uint8_t* HeapArena() { return Arena().data(); }
std::size_t HeapArenaSize() { return kHeapArenaBytes; }

}  // namespace dos
