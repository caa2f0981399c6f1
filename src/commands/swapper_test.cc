// Tests of the memory swapper: the image out to expanded memory or to the swap file and back, the
// block shrunk while the program runs, and every failure of the way out and back.
#include "commands/swapper.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/ems.h"
#include "platform/pc/faults.h"
#include "platform/pc/swap_drive.h"
#include "program_testing.h"

namespace {

namespace fs = std::filesystem;
using faults::Point;

// The "C:" makes DriveOf answer 3 ('C' - 'A' + 1), so that drive's free space is what counts.
// SwapFile() gives the host's path of the same file, so the two names must change together.
constexpr const char* kSwapName = "C:\\qzswap1.$$$";

// Each test sets a fault or a whileRunning_ hook, sends a patterned image through SwapRound or
// EndingOf, and then checks the arena, the block and the swap file. Tests with several cases call
// SetUp again for each one.
class SwapperTest : public testing::Test {
 protected:
  void SetUp() override {
    harness::StartClean();
    runs_ = 0;
    // Cleared here, so a test has to set its hook after any further call of SetUp.
    whileRunning_ = nullptr;
    program_ = folders_.Install("tool").string();
    headless::RegisterProgram("tool", [this](const std::vector<std::string>&, const std::vector<std::string>&) {
      ++runs_;
      blockWhileRunning_ = dos::MemoryBlockBytes();
      // Looked up when the program runs, not when it is registered, so a hook set after SetUp
      // still takes effect.
      if (whileRunning_) whileRunning_();
      return headless::kProgramRan;
    });
  }

  // The first `bytes` of the arena get a pattern, and become the image.
  const uint8_t* Image(std::size_t bytes) {
    // i * 7 alone repeats every 256 bytes; i / 251 makes the blocks differ, so a page or chunk put
    // back in the wrong place shows. Byte 0 is 0, while byte 256 is 1792 + 1, stored as 1.
    for (std::size_t i = 0; i < bytes; ++i) dos::HeapArena()[i] = static_cast<uint8_t>(i * 7 + i / 251);
    image_.assign(dos::HeapArena(), dos::HeapArena() + bytes);
    return dos::HeapArena() + bytes;
  }
  bool ImageIsBack() const { return std::equal(image_.begin(), image_.end(), dos::HeapArena()); }
  fs::path SwapFile() const { return fs::path(dos::SwapDirectory()) / "qzswap1.$$$"; }

  // Prepares and swaps the image of `bytes`; the swap is released afterwards.
  int SwapRound(std::size_t bytes, bool useEms) {
    swapper::state.useEms = useEms;
    if (!swapper::PrepareSwap(Image(bytes), kSwapName)) return -1;
    const int result = swapper::SwapAndExec(program_, "");
    swapper::ReleaseSwap();
    return result;
  }
  // The exit code of a round that ends the program.
  int EndingOf(std::size_t bytes, bool useEms) {
    try {
      SwapRound(bytes, useEms);
    } catch (const headless::ProgramEnded& ended) {
      return ended.exitCode;
    }
    // The round came back without ending the program; no expected exit code is negative.
    return -1;
  }

  program_testing::ProgramFolders folders_;
  std::string program_;
  // The copy the arena is compared with after the round.
  std::vector<uint8_t> image_;
  int runs_ = 0;
  std::size_t blockWhileRunning_ = 0;
  std::function<void()> whileRunning_;
};

TEST_F(SwapperTest, ExpandedMemoryTakesTheImageAPageAtATimeAndGivesItBackWhole) {
  // One byte over two pages: PrepareEms rounds up to three, and the last copy moves a single byte.
  constexpr std::size_t kBytes = 2 * ems::kPageBytes + 1;
  uint8_t lastByteOnThirdPage = 0;
  whileRunning_ = [&] {
    EXPECT_TRUE(swapper::state.emsInUse);
    const uint8_t* third = ems::LogicalPageForTest(swapper::state.emsHandle, 2);
    ASSERT_NE(third, nullptr);
    lastByteOnThirdPage = third[0];
    EXPECT_EQ(ems::LogicalPageForTest(swapper::state.emsHandle, 3), nullptr) << "three pages, no more";
    EXPECT_FALSE(fs::exists(SwapFile()));
  };
  EXPECT_EQ(SwapRound(kBytes, true), 0);
  EXPECT_EQ(runs_, 1);
  EXPECT_EQ(lastByteOnThirdPage, image_.back());
  // KeptBytes is 0 for an arena that starts on a paragraph boundary, so the block shrinks to
  // nothing.
  EXPECT_EQ(blockWhileRunning_, 0u) << "the whole arena is given back while the program runs";
  EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize());
  EXPECT_TRUE(ImageIsBack());
  EXPECT_FALSE(swapper::state.emsInUse);
}

TEST_F(SwapperTest, TheSwapFileTakesTheImageInChunksAndIsDeletedWhenReleased) {
  // Both ways to the file: expanded memory not allowed, and allowed but without any pages to give.
  for (const bool emsAllowed : {false, true}) {
    SetUp();
    constexpr std::size_t kBytes = 3 * swapper::kFileChunkBytes;
    if (emsAllowed) {
      ASSERT_TRUE(ems::Configure("0"));  // no expanded memory at all
    }
    uintmax_t sizeWhileRunning = 0;
    whileRunning_ = [&] { sizeWhileRunning = fs::file_size(SwapFile()); };
    faults::FailAfter(Point::kWrite, 3);  // a fourth chunk would fail
    EXPECT_EQ(SwapRound(kBytes, emsAllowed), 0);
    EXPECT_EQ(sizeWhileRunning, kBytes);
    EXPECT_TRUE(ImageIsBack());
    EXPECT_FALSE(fs::exists(SwapFile()));
  }
}

TEST_F(SwapperTest, WhatPrepareSwapRefuses) {
  EXPECT_FALSE(swapper::PrepareSwap(dos::HeapArena(), kSwapName)) << "an empty image";
  ASSERT_TRUE(swapper::PrepareSwap(Image(100), kSwapName));
  EXPECT_FALSE(swapper::PrepareSwap(Image(100), kSwapName)) << "one still prepared";
  swapper::ReleaseSwap();
  swapper::ReleaseSwap();  // harmless with nothing prepared
  // Without this the image would go to expanded memory, and the file's refusals below would not be
  // reached.
  swapper::state.useEms = false;
  EXPECT_FALSE(swapper::PrepareSwap(Image(100), "")) << "no file name and no expanded memory";
  faults::FailAfter(Point::kFreeSpace, 0);
  EXPECT_FALSE(swapper::PrepareSwap(Image(100), kSwapName)) << "no room on the drive";
  faults::FailAfter(Point::kCreate, 0);
  EXPECT_FALSE(swapper::PrepareSwap(Image(100), kSwapName)) << "the file cannot be made";
  EXPECT_FALSE(swapper::state.fileInUse);
}

TEST_F(SwapperTest, ExpandedMemoryThatFailsToPrepareLeavesTheFile) {
  // With kEmsFrame the one page for 5000 bytes is already allocated, so PrepareEms has to give it
  // back before the file is tried.
  for (const Point fault : {Point::kEmsAllocate, Point::kEmsFrame}) {
    SetUp();
    faults::FailAfter(fault, 0);
    bool onFile = false;
    whileRunning_ = [&] { onFile = swapper::state.fileInUse && !swapper::state.emsInUse; };
    EXPECT_EQ(SwapRound(5000, true), 0);
    EXPECT_TRUE(onFile);
    EXPECT_TRUE(ImageIsBack());
    uint16_t handle = 0;
    EXPECT_EQ(ems::AllocatePages(64, handle), ems::kOk) << "no page was kept";
  }
}

TEST_F(SwapperTest, FailuresOnTheWayOutStartNothingAndKeepTheImage) {
  struct Case {
    Point fault;
    int successes;
    bool ems;
  };
  // The image is three file chunks, so kWrite with one success fails on the second. With kShrink
  // the copy is already out, but the arena is untouched and nothing needs copying back.
  for (const Case c : {Case{Point::kEmsMap, 1, true}, Case{Point::kSeek, 0, false}, Case{Point::kWrite, 1, false},
                       Case{Point::kShortWrite, 0, false}, Case{Point::kShrink, 0, true},
                       Case{Point::kShrink, 0, false}}) {
    SetUp();
    faults::FailAfter(c.fault, c.successes);
    EXPECT_EQ(SwapRound(3 * swapper::kFileChunkBytes, c.ems), swapper::kNotSwapped) << int(c.fault);
    EXPECT_EQ(runs_, 0) << int(c.fault);
    EXPECT_TRUE(ImageIsBack()) << int(c.fault);
    EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize());
    EXPECT_FALSE(fs::exists(SwapFile()));
  }
}

TEST_F(SwapperTest, FailuresOnTheWayBackEndTheProgramAndReleaseTheSwap) {
  constexpr std::size_t kBytes = 3 * swapper::kFileChunkBytes;
  struct Case {
    Point fault;
    int successes;  // calls that go through first: those of the way out
    bool ems;
    int exitCode;
  };
  // The successes use up the way out first: one seek, or six page maps for 98304 bytes. So kEmsMap
  // with 7 fails on the second page coming back, and kRead with 1 on the second chunk.
  for (const Case c : {Case{Point::kGrow, 0, true, 255}, Case{Point::kGrow, 0, false, 255},
                       Case{Point::kSeek, 1, false, 254}, Case{Point::kRead, 1, false, 254},
                       Case{Point::kShortRead, 2, false, 254}, Case{Point::kEmsMap, 7, true, 253}}) {
    SetUp();
    faults::FailAfter(c.fault, c.successes);
    EXPECT_EQ(EndingOf(kBytes, c.ems), c.exitCode) << int(c.fault);
    EXPECT_EQ(runs_, 1) << int(c.fault);
    EXPECT_FALSE(swapper::state.emsInUse || swapper::state.fileInUse) << "the exit procedure released the swap";
    EXPECT_FALSE(fs::exists(SwapFile()));
  }
}

TEST_F(SwapperTest, AnImageChangedWhileAwayIsNeverTakenBack) {
  whileRunning_ = [this] {
    std::fstream file(SwapFile(), std::ios::in | std::ios::out | std::ios::binary);
    // The pattern holds 91 at offset 1000 and '!' is 33, so the byte does change. The length stays
    // the same, every read succeeds, and only the fingerprint can tell.
    file.seekp(1000);
    file.put('!');
  };
  EXPECT_EQ(EndingOf(40000, false), swapper::kFileBackFailedExitCode);

  SetUp();
  // Byte 5 of logical page 1 lies inside the 40000-byte image, which fills two pages and part of a
  // third.
  whileRunning_ = [] { ems::LogicalPageForTest(swapper::state.emsHandle, 1)[5] ^= 1; };
  EXPECT_EQ(EndingOf(40000, true), swapper::kEmsBackFailedExitCode);
}

TEST_F(SwapperTest, AnEndWhileTheProgramRunsDeletesTheSwapFile) {
  // Execute does not return here, so SwapAndExec neither grows the block nor copies back;
  // ExitProcedure grows it to savedBlock and releases the file.
  whileRunning_ = [] { dos::Terminate(dos::kBreakExitCode); };
  EXPECT_EQ(EndingOf(40000, false), dos::kBreakExitCode);
  EXPECT_FALSE(fs::exists(SwapFile()));
  EXPECT_EQ(dos::MemoryBlockBytes(), dos::HeapArenaSize()) << "the block is grown again on the way out";
}

}  // namespace
