// Tests of the heap: first fit, alignment, merging, the top, and exhaustion ending the program.
#include "platform/heap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <vector>
#include <algorithm>

#include "platform/dos.h"
#include "platform/headless.h"

namespace {

// Reset before each test empties the heap, so the tests can expect exact offsets from the start of
// the arena.
class Heap : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  static std::size_t Offset(const void* block) { return static_cast<const uint8_t*>(block) - dos::HeapArena(); }
  static void* Take(std::size_t bytes) { return dos::HeapAllocate(bytes); }
  static void Give(void* block, std::size_t bytes) { dos::HeapFree(block, bytes); }
};

// Sizes round up to a multiple of 8 and to at least 8: 1, 13, 16 and 0 bytes take 8, 16, 16 and 8,
// which puts the top at 48.
TEST_F(Heap, BlocksFollowEachOtherInEightByteSteps) {
  EXPECT_EQ(dos::HeapTop(), 0u);
  void* a = Take(1);
  void* b = Take(13);
  void* c = Take(16);
  void* d = Take(0);
  EXPECT_EQ(Offset(a), 0u);
  EXPECT_EQ(Offset(b), 8u);
  EXPECT_EQ(Offset(c), 24u);
  EXPECT_EQ(Offset(d), 40u);
  EXPECT_EQ(dos::HeapTop(), 48u);
  // Offsets in steps of 8 give aligned addresses only if the arena itself starts on such a
  // boundary.
  EXPECT_EQ(reinterpret_cast<std::uintptr_t>(dos::HeapArena()) % 8, 0u);
  EXPECT_EQ(dos::HeapArenaSize(), 256u * 1024);
}

TEST_F(Heap, FreeingTheHighestBlockLowersTheTopPastFreeNeighbours) {
  void* a = Take(16);
  void* b = Take(16);
  void* c = Take(16);
  Give(b, 16);
  EXPECT_EQ(dos::HeapTop(), 48u);
  Give(c, 16);
  // The hole at 16 to 32 joins the freed block at 32 to 48, so the top falls by both.
  EXPECT_EQ(dos::HeapTop(), 16u);
  Give(a, 16);
  EXPECT_EQ(dos::HeapTop(), 0u);
  EXPECT_EQ(dos::freeListHead, dos::kNoBlock);
}

TEST_F(Heap, FirstFitReusesAHoleAndSplitsIt) {
  void* a = Take(32);
  Take(8);  // keeps the hole below the top
  Give(a, 32);
  void* small = Take(8);
  EXPECT_EQ(Offset(small), 0u);
  void* tooBig = Take(32);
  // After the split 24 bytes are free at 8, too few for 32, so this block goes to the old top at
  // 40.
  EXPECT_EQ(Offset(tooBig), 40u);
  void* rest = Take(24);
  EXPECT_EQ(Offset(rest), 8u);
  EXPECT_EQ(dos::HeapTop(), 72u);
  EXPECT_EQ(dos::freeListHead, dos::kNoBlock);
}

TEST_F(Heap, NeighboursMergeFromBothSides) {
  void* blocks[5];
  for (void*& block : blocks) block = Take(8);
  Give(blocks[1], 8);
  Give(blocks[3], 8);
  Give(blocks[2], 8);  // joins the holes at 8 and 24 into one of 24 bytes
  // Unmerged holes of 8 bytes could not hold this, and the block would land at 40. The fifth
  // block, at 32, keeps the holes below the top.
  EXPECT_EQ(Offset(Take(24)), 8u);
  EXPECT_EQ(dos::HeapTop(), 40u);
}

TEST_F(Heap, BlocksAreUsableMemory) {
  auto* a = static_cast<uint8_t*>(Take(100));
  auto* b = static_cast<uint8_t*>(Take(100));
  std::memset(a, 0xAA, 100);
  std::memset(b, 0xBB, 100);
  Give(a, 100);
  auto* c = static_cast<uint8_t*>(Take(40));
  std::memset(c, 0xCC, 40);
  // 100 bytes take 104, and b starts right behind them; a write past the end of the reused hole
  // would change b.
  for (int i = 0; i < 100; ++i) ASSERT_EQ(b[i], 0xBB);
}

TEST_F(Heap, FreeingWhatIsNotInUseChangesNothing) {
  void* a = Take(16);
  void* b = Take(16);
  Give(a, 16);
  Give(a, 16);
  int outside = 0;
  Give(&outside, 8);
  Give(nullptr, 8);
  // This address is the top itself, 32: inside the arena, but no block starts there.
  Give(static_cast<uint8_t*>(b) + 16, 8);
  EXPECT_EQ(Offset(Take(16)), 0u);
  // Had the second free of a listed its hole twice, this would be 0 again.
  EXPECT_EQ(Offset(Take(16)), 32u);
}

// Random allocations and frees against a record of the live blocks: blocks never overlap, keep
// their contents, and the top is always the end of the highest live block.
TEST_F(Heap, RandomUseKeepsBlocksApartAndTheTopTight) {
  struct Live {
    uint8_t* start;
    std::size_t bytes;
    uint8_t fill;
    // Works out the heap's rounding independently: 13 bytes give 16, and 0 bytes give 8.
    std::size_t End() const { return Offset(start) + std::max<std::size_t>((bytes + 7) / 8 * 8, 8); }
    bool Intact() const { return std::all_of(start, start + bytes, [this](uint8_t b) { return b == fill; }); }
  };
  std::vector<Live> live;
  // The fixed seed repeats the same run each time, so a failing step number can be reproduced.
  std::mt19937 random(7);
  for (int step = 0; step < 3000; ++step) {
    // Three steps in five allocate, so about 600 blocks of some 150 bytes are live at the end,
    // well within the arena's 256 KB.
    if (live.empty() || random() % 5 < 3) {
      const std::size_t bytes = random() % 300;
      const Live block{static_cast<uint8_t*>(Take(bytes)), bytes, static_cast<uint8_t>(step)};
      ASSERT_EQ(Offset(block.start) % 8, 0u);
      for (const Live& other : live) {
        // The ends are exclusive, so blocks may touch.
        ASSERT_TRUE(block.End() <= Offset(other.start) || other.End() <= Offset(block.start)) << "step " << step;
      }
      std::fill(block.start, block.start + bytes, block.fill);
      live.push_back(block);
    } else {
      const std::size_t victim = random() % live.size();
      ASSERT_TRUE(live[victim].Intact()) << "step " << step;
      Give(live[victim].start, live[victim].bytes);
      live.erase(live.begin() + static_cast<std::ptrdiff_t>(victim));
    }
    // Stays 0 with no live block, when the top must be back at 0.
    std::size_t highestEnd = 0;
    for (const Live& block : live) highestEnd = std::max(highestEnd, block.End());
    ASSERT_EQ(dos::HeapTop(), highestEnd) << "step " << step;
  }
  for (const Live& block : live) EXPECT_TRUE(block.Intact());
}

TEST_F(Heap, ExhaustionEndsTheProgramWith203) {
  Take(dos::HeapArenaSize() - 8);
  // Fills the arena to its last byte, so that even one byte more must fail.
  Take(8);
  EXPECT_EQ(dos::HeapTop(), dos::HeapArenaSize());
  try {
    Take(1);
    FAIL() << "the heap gave more than it has";
  } catch (const headless::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 203);
  }
  // Empties the full heap, so the next request fails by its own size alone.
  headless::Reset();
  try {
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

}  // namespace
