// Tests of the heap: first fit, alignment, merging, the top, and exhaustion ending the program;
// and of the memory block over its arena, shrunk and grown.
#include "platform/pc/heap.h"

#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <algorithm>

#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/faults.h"

namespace {

// Checks where the heap puts its blocks, by their offsets from the start of the arena, and how the
// top and the free list move as blocks are taken and given back. Each test starts from a heap
// emptied by headless::Reset, so offsets can be stated exactly. Under the headless back end
// exhaustion arrives as a ProgramEnded exception, which lets a test go on after it. MemoryBlock
// adds the resizing of the block over the arena and looks at the pages behind it.
class Heap : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  static std::size_t Offset(const void* block) { return static_cast<const uint8_t*>(block) - dos::HeapArena(); }
  static void* Take(std::size_t bytes) { return dos::HeapAllocate(bytes); }
  // The size must be the one asked for when the block was taken: the heap stores none for a block
  // in use.
  static void Give(void* block, std::size_t bytes) { dos::HeapFree(block, bytes); }
};

TEST_F(Heap, BlocksFollowEachOtherInEightByteSteps) {
  EXPECT_EQ(dos::HeapTop(), 0u);
  void* a = Take(1);
  void* b = Take(13);
  void* c = Take(16);
  // Zero bytes still take one granule, so this block gets an address of its own. The sizes round
  // to 8, 16, 16 and 8, which puts the top at 48.
  void* d = Take(0);
  EXPECT_EQ(Offset(a), 0u);
  EXPECT_EQ(Offset(b), 8u);
  EXPECT_EQ(Offset(c), 24u);
  EXPECT_EQ(Offset(d), 40u);
  EXPECT_EQ(dos::HeapTop(), 48u);
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dos::HeapArena()) % 8, 0u);
  EXPECT_EQ(dos::HeapArenaSize(), 256u * 1024);
}

TEST_F(Heap, FreeingTheHighestBlockLowersTheTopPastFreeNeighbours) {
  void* a = Take(16);
  void* b = Take(16);
  void* c = Take(16);
  // With `c` still above it, `b` becomes a hole and the top stays.
  Give(b, 16);
  EXPECT_EQ(dos::HeapTop(), 48u);
  // `c` first merges with the hole at 16; the joined block ends at the top, so the top falls from
  // 48 to 16 in one step.
  Give(c, 16);
  EXPECT_EQ(dos::HeapTop(), 16u);
  Give(a, 16);
  EXPECT_EQ(dos::HeapTop(), 0u);
  // Space given up by lowering the top must leave the free list too, or it could be handed out
  // twice.
  EXPECT_EQ(dos::freeListHead, dos::kNoBlock);
}

TEST_F(Heap, FirstFitReusesAHoleAndSplitsIt) {
  void* a = Take(32);
  Take(8);  // keeps the hole below the top
  Give(a, 32);
  // Taken from the front of the 32-byte hole, which leaves 24 free bytes at offset 8.
  void* small = Take(8);
  EXPECT_EQ(Offset(small), 0u);
  // The 24 bytes left are too few, so this block comes from the top, at 32 + 8 = 40.
  void* tooBig = Take(32);
  EXPECT_EQ(Offset(tooBig), 40u);
  // An exact fit: the hole leaves the list whole, with no remainder to record.
  void* rest = Take(24);
  EXPECT_EQ(Offset(rest), 8u);
  EXPECT_EQ(dos::HeapTop(), 72u);
  EXPECT_EQ(dos::freeListHead, dos::kNoBlock);
}

TEST_F(Heap, NeighboursMergeFromBothSides) {
  void* blocks[5];
  for (void*& block : blocks) block = Take(8);
  // Blocks 1 and 3 lie apart, with block 2 in use between them, so they start as two separate
  // holes.
  Give(blocks[1], 8);
  Give(blocks[3], 8);
  Give(blocks[2], 8);  // joins the holes at 8 and 24 into one of 24 bytes
  // Only a merged hole from 8 to 32 can hold 24 bytes; without merging the block would land at 40
  // and raise the top.
  EXPECT_EQ(Offset(Take(24)), 8u);
  EXPECT_EQ(dos::HeapTop(), 40u);
}

TEST_F(Heap, BlocksAreUsableMemory) {
  auto* a = static_cast<uint8_t*>(Take(100));
  auto* b = static_cast<uint8_t*>(Take(100));
  std::memset(a, 0xAA, 100);
  std::memset(b, 0xBB, 100);
  // Freeing writes a list record into the old block, and taking 40 bytes puts another at offset 40
  // for the rest. Neither may reach `b`, which starts at 104.
  Give(a, 100);
  auto* c = static_cast<uint8_t*>(Take(40));
  std::memset(c, 0xCC, 40);
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], 0xBB);
}

// Zeros either way: memory used before and freed is cleared, memory never handed out since the
// start is zero already.
TEST_F(Heap, ZeroedBlocksAreZerosWhereverTheyComeFrom) {
  auto* used = static_cast<uint8_t*>(Take(5000));
  std::memset(used, 0xAA, 5000);
  Give(used, 5000);
  // The free brought the top back to 0, so this block covers the 5000 used bytes, which must be
  // cleared, and 1000 that were never handed out.
  auto* again = static_cast<uint8_t*>(dos::HeapAllocateZeroed(6000));
  EXPECT_EQ(again, used);
  EXPECT_TRUE(std::all_of(again, again + 6000, [](uint8_t b) { return b == 0; }));
  // Starts at 6000, the highest the top has been, so nothing is cleared here: the zeros are the
  // arena's own.
  auto* fresh = static_cast<uint8_t*>(dos::HeapAllocateZeroed(40000));
  EXPECT_TRUE(std::all_of(fresh, fresh + 40000, [](uint8_t b) { return b == 0; }));
}

// The arena starts on a 64 KB boundary (aligned at run time), so that its pages are its own on
// any page size the program runs with.
TEST_F(Heap, TheArenaStartsOn64KilobyteBoundary) {
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dos::HeapArena()) % (64 * 1024), 0u);
}

TEST_F(Heap, FreeingWhatIsNotInUseChangesNothing) {
  void* a = Take(16);
  void* b = Take(16);
  Give(a, 16);
  // The second free overlaps the hole that the first one left and must be ignored.
  Give(a, 16);
  int outside = 0;
  Give(&outside, 8);
  Give(nullptr, 8);
  // This address is the top itself, 32, where no block is in use.
  Give(static_cast<uint8_t*>(b) + 16, 8);
  EXPECT_EQ(Offset(Take(16)), 0u);
  // Had the second free entered the block again, this call could get offset 0 a second time
  // instead of new space at the top.
  EXPECT_EQ(Offset(Take(16)), 32u);
}

// Random allocations and frees against a record of the live blocks: blocks never overlap, keep
// their contents, and the top is always the end of the highest live block.
TEST_F(Heap, RandomUseKeepsBlocksApartAndTheTopTight) {
  struct Live {
    uint8_t* start;
    std::size_t bytes;
    uint8_t fill;
    // Repeats the heap's rounding independently: up to a multiple of 8, and at least 8 for a block
    // of zero bytes.
    std::size_t End() const { return Offset(start) + std::max<std::size_t>((bytes + 7) / 8 * 8, 8); }
    bool Intact() const { return std::all_of(start, start + bytes, [this](uint8_t b) { return b == fill; }); }
  };
  std::vector<Live> live;
  // The fixed seed gives the same sequence in every run, so a failing step can be repeated.
  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    // About three steps in five allocate, so the number of live blocks tends to grow while holes
    // keep opening between them.
    if (live.empty() || random() % 5 < 3) {
      const std::size_t bytes = random() % 300;
      // The fill is the low byte of the step number, so blocks from nearby steps differ and a
      // stray write shows.
      const Live block{static_cast<uint8_t*>(Take(bytes)), bytes, static_cast<uint8_t>(step)};
      ASSERT_EQ(Offset(block.start) % 8, 0u);
      for (const Live& other : live) {
        ASSERT_TRUE(block.End() <= Offset(other.start) || other.End() <= Offset(block.start)) << "step " << step;
      }
      std::fill(block.start, block.start + bytes, block.fill);
      live.push_back(block);
    } else {
      const std::size_t victim = random() % live.size();
      // Checked before the free, which may write a list record over the contents.
      ASSERT_TRUE(live[victim].Intact()) << "step " << step;
      Give(live[victim].start, live[victim].bytes);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    // Stays 0 with no live block, so the top must then be back at the start of the arena.
    std::size_t highestEnd = 0;
    for (const Live& block : live) highestEnd = std::max(highestEnd, block.End());
    ASSERT_EQ(dos::HeapTop(), highestEnd) << "step " << step;
  }
  for (const Live& block : live) EXPECT_TRUE(block.Intact());
}

TEST_F(Heap, ExhaustionEndsTheProgramWith203) {
  // Leaves exactly one granule, so the next call fills the arena to its last byte.
  Take(dos::HeapArenaSize() - 8);
  Take(8);
  EXPECT_EQ(dos::HeapTop(), dos::HeapArenaSize());
  try {
    Take(1);
    FAIL() << "the heap gave more than it has";
  } catch (const headless::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 203);
  }
  // The arena is full at this point. Emptying it makes the next failure come from the request's
  // own size.
  headless::Reset();
  try {
    // Larger than the whole block, so it is refused before its size is rounded or the free list
    // searched.
    Take(dos::HeapArenaSize() + 1);
    FAIL() << "the heap gave more than it has";
  } catch (const headless::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, dos::kHeapExhaustedExitCode);
  }
}

TEST_F(Heap, ResetEmptiesTheHeap) {
  Take(1000);
  headless::Reset();
  EXPECT_EQ(dos::HeapTop(), 0u);
  EXPECT_EQ(Offset(Take(8)), 0u);
}

// The memory block: the arena, shrunk while a child runs and grown again.
class MemoryBlock : public Heap {
 protected:
  // Resets afterwards too, so that a block left shrunk, with pages that cannot be used, does not
  // outlast its test.
  void TearDown() override { headless::Reset(); }

  static std::size_t PageBytes() { return static_cast<std::size_t>(sysconf(_SC_PAGESIZE)); }
  // How many pages of the arena from `offset` to its end are in memory.
  static int ResidentPagesFrom(std::size_t offset) {
    // `offset` must be a multiple of the page size, since mincore takes only addresses at a page
    // start.
    const std::size_t pages = (dos::HeapArenaSize() - offset) / PageBytes();
    std::vector<unsigned char> resident(pages);
    EXPECT_EQ(mincore(dos::HeapArena() + offset, pages * PageBytes(), resident.data()), 0);
    // mincore fills one byte per page, and only its lowest bit tells whether the page is in
    // memory.
    return static_cast<int>(std::count_if(resident.begin(), resident.end(), [](unsigned char r) { return r & 1; }));
  }
  // Gives -1 when the heap had room; the block then stays allocated.
  static int EndCode(std::size_t bytes) {
    try {
      Take(bytes);
    } catch (const headless::ProgramEnded& end) {
      return end.exitCode;
    }
    return -1;
  }
};

TEST_F(MemoryBlock, ShrinkingGivesThePagesBackAndGrowingBringsThemBackEmpty) {
  EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize());
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dos::HeapArena()) % PageBytes(), 0u);
  auto* image = static_cast<uint8_t*>(Take(dos::HeapArenaSize()));
  // Writing every byte brings all the pages into memory, so the counts that follow have something
  // to lose. With 4 KB pages there are 64, of which 63 lie past the first.
  std::memset(image, 0xAB, dos::HeapArenaSize());
  ASSERT_EQ(ResidentPagesFrom(PageBytes()), static_cast<int>(dos::HeapArenaSize() / PageBytes()) - 1);

  // The block ends at byte 16, but only whole pages above it are given back, so the first page
  // stays. The resize leaves the heap's top alone, and `image` still points to the same bytes.
  ASSERT_TRUE(dos::ResizeMemoryBlock(16));
  EXPECT_EQ(dos::MemoryBlockBytes(), 16u);
  EXPECT_EQ(ResidentPagesFrom(PageBytes()), 0);
  EXPECT_DEATH(image[PageBytes()] = 1, "");  // the pages given back cannot be used

  ASSERT_TRUE(dos::ResizeMemoryBlock(dos::HeapArenaSize()));
  EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize());
  EXPECT_EQ(image[PageBytes() - 1], 0xAB);  // the page that holds the kept bytes stays
  EXPECT_TRUE(std::all_of(image + PageBytes(), image + dos::HeapArenaSize(), [](uint8_t b) { return b == 0; }));
  image[dos::HeapArenaSize() - 1] = 1;  // usable again
}

TEST_F(MemoryBlock, WhileShrunkTheHeapHandsOutNothingAboveTheBlock) {
  void* low = Take(16);
  Take(64 * 1024);
  // Leaves a 16-byte hole at 0 and the top at 65552, since the large block above is still in use.
  Give(low, 16);
  // Cuts through the large block, which is allowed: only the handing out of space is limited.
  ASSERT_TRUE(dos::ResizeMemoryBlock(4096));
  EXPECT_EQ(Offset(Take(16)), 0u);  // the hole inside the block
  // The hole is used up and the top lies far above 4096, so even 16 bytes cannot be had.
  EXPECT_EQ(EndCode(16), dos::kHeapExhaustedExitCode);
  // This request exceeds the block itself and fails on that check, before any search.
  EXPECT_EQ(EndCode(8192), dos::kHeapExhaustedExitCode);
  ASSERT_TRUE(dos::ResizeMemoryBlock(dos::HeapArenaSize()));
  // The refused requests did not move the top, so allocation goes on right after the large block.
  EXPECT_EQ(Offset(Take(16)), 16u + 64 * 1024);
}

TEST_F(MemoryBlock, AResizeThatFailsLeavesTheBlockAsItWas) {
  auto* image = static_cast<uint8_t*>(Take(dos::HeapArenaSize()));
  image[dos::HeapArenaSize() - 1] = 0x5A;
  // More than the arena holds is refused before any page is touched.
  EXPECT_FALSE(dos::ResizeMemoryBlock(dos::HeapArenaSize() + 1));
  // Makes the next shrink fail; the fault strikes once, as the same shrink succeeds further down.
  faults::FailAfter(faults::Point::kShrink, 0);
  EXPECT_FALSE(dos::ResizeMemoryBlock(0));
  EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize());
  // A failed shrink must not have dropped the contents of the last page.
  EXPECT_EQ(image[dos::HeapArenaSize() - 1], 0x5A);

  ASSERT_TRUE(dos::ResizeMemoryBlock(0));
  faults::FailAfter(faults::Point::kGrow, 0);
  EXPECT_FALSE(dos::ResizeMemoryBlock(dos::HeapArenaSize()));
  // After the failed growth the size is still 0, so the next call tries the whole range again.
  EXPECT_EQ(dos::MemoryBlockBytes(), 0u);
  EXPECT_TRUE(dos::ResizeMemoryBlock(dos::HeapArenaSize()));
}

TEST_F(MemoryBlock, AResetGivesBackTheWholeBlock) {
  ASSERT_TRUE(dos::ResizeMemoryBlock(0));
  headless::Reset();
  EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize());
  // Writing to every byte would crash if any page were still closed to access after the reset.
  std::memset(Take(dos::HeapArenaSize()), 1, dos::HeapArenaSize());
}

}  // namespace
