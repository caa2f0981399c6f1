// Tests of the emulated expanded memory: pages allocated, mapped into the frame, saved and
// restored, freed; every status a failure gives; the amount from its setting; the device; faults.
#include "platform/pc/ems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "platform/pc/faults.h"
#include "platform/pc/swap_drive.h"

namespace {

// The tests call the manager's services as a program would and check the bytes both through the
// page frame and through LogicalPageForTest, which reaches a logical page without any mapping. The
// manager's state is shared by the whole process, so the fixture resets it on both sides of a test
// and fetches the frame's address anew. Expected page counts start from the default amount, 1024 /
// 16 = 64 pages, all free after a reset.
constexpr int kDefaultPages = ems::kDefaultKilobytes / 16;

class ExpandedMemory : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ASSERT_EQ(ems::GetPageFrame(frame), ems::kOk);
  }
  // Puts the default amount back after tests that call Configure, and frees the handles a test
  // still holds.
  void TearDown() override { headless::Reset(); }

  // EXPECT, because an ASSERT cannot stand in a function that returns a value. A failed call is
  // reported and the test goes on with whatever is in the handle, 0 at first, which MapPage
  // refuses.
  static uint16_t Allocate(int pages) {
    uint16_t handle = 0;
    EXPECT_EQ(ems::AllocatePages(pages, handle), ems::kOk);
    return handle;
  }
  // The physical pages follow each other, so page 3 starts 3 * 16384 = 49152 bytes into the frame.
  // The page must be 0 to 3; nothing checks it here.
  uint8_t* Physical(int page) const { return frame + page * ems::kPageBytes; }

  uint8_t* frame = nullptr;
};

TEST_F(ExpandedMemory, AMappedPageIsTheLogicalPageItself) {
  const uint16_t handle = Allocate(3);
  // Each page gets its own fill, 0x10, 0x11 and 0x12, so a byte read later tells which logical
  // page is showing.
  for (int page = 0; page < 3; ++page) {
    ASSERT_EQ(ems::MapPage(page, page, handle), ems::kOk);
    std::memset(Physical(page), 0x10 + page, ems::kPageBytes);
  }
  ASSERT_EQ(ems::MapPage(3, 0, handle), ems::kOk);  // one logical page in two physical pages
  EXPECT_EQ(Physical(3)[ems::kPageBytes - 1], 0x10);
  Physical(3)[5] = 0xEE;
  EXPECT_EQ(Physical(0)[5], 0xEE);
  EXPECT_EQ(ems::LogicalPageForTest(handle, 0)[5], 0xEE);
  ems::LogicalPageForTest(handle, 2)[7] = 0x77;  // written from outside
  EXPECT_EQ(Physical(2)[7], 0x77);
  // Physical page 0 now shows logical page 1, so offset 5 reads that page's fill. The 0xEE stays
  // in logical page 0, still shown by physical page 3.
  ASSERT_EQ(ems::MapPage(0, 1, handle), ems::kOk);
  EXPECT_EQ(Physical(0)[5], 0x11);
  EXPECT_EQ(ems::LogicalPageForTest(handle, 3), nullptr);
}

// A region one byte longer than two pages takes three, copied out and back through physical page
// 0 as the swapper does; the third page holds the one byte.
TEST_F(ExpandedMemory, ARegionOneByteLongerThanTwoPagesGoesThroughThreePages) {
  const std::size_t size = 2 * ems::kPageBytes + 1;
  std::vector<uint8_t> region(size);
  // i * 7 alone repeats every 256 bytes and would make all pages alike; i / 251 shifts the
  // pattern, so page 1 begins with 65 where page 0 begins with 0, and a wrongly mapped page shows.
  for (std::size_t i = 0; i < size; ++i) region[i] = static_cast<uint8_t>(i * 7 + i / 251);
  // Rounds up: (32769 + 16383) / 16384 = 3.
  const int pages = static_cast<int>((size + ems::kPageBytes - 1) / ems::kPageBytes);
  ASSERT_EQ(pages, 3);
  const uint16_t handle = Allocate(pages);
  for (int page = 0; page < pages; ++page) {
    ASSERT_EQ(ems::MapPage(0, page, handle), ems::kOk);
    const std::size_t start = page * ems::kPageBytes;
    // The last page starts at 32768 and copies min(16384, 1) = 1 byte; a full page would read past
    // the end of the region.
    std::memcpy(frame, region.data() + start, std::min(ems::kPageBytes, size - start));
  }
  EXPECT_EQ(ems::LogicalPageForTest(handle, 2)[0], region[size - 1]);
  EXPECT_EQ(ems::LogicalPageForTest(handle, 2)[1], 0);
  std::vector<uint8_t> back(size);
  for (int page = 0; page < pages; ++page) {
    ASSERT_EQ(ems::MapPage(0, page, handle), ems::kOk);
    const std::size_t start = page * ems::kPageBytes;
    std::memcpy(back.data() + start, frame, std::min(ems::kPageBytes, size - start));
  }
  EXPECT_EQ(back, region);
}

TEST_F(ExpandedMemory, RestoringThePageMapBringsBackWhatTheFrameShowed) {
  const uint16_t handle = Allocate(2);
  ASSERT_EQ(ems::MapPage(0, 0, handle), ems::kOk);
  frame[0] = 0xA0;
  ASSERT_EQ(ems::MapPage(0, 1, handle), ems::kOk);
  frame[0] = 0xA1;
  ASSERT_EQ(ems::MapPage(1, 1, handle), ems::kOk);
  ASSERT_EQ(ems::MapPage(0, 0, handle), ems::kOk);
  ASSERT_EQ(ems::SavePageMap(handle), ems::kOk);
  // Swaps the two pages in the frame, so that without the restore the checks below would read 0xA1
  // and 0xA0.
  ASSERT_EQ(ems::MapPage(0, 1, handle), ems::kOk);
  ASSERT_EQ(ems::MapPage(1, 0, handle), ems::kOk);
  ASSERT_EQ(ems::RestorePageMap(handle), ems::kOk);
  EXPECT_EQ(Physical(0)[0], 0xA0);
  EXPECT_EQ(Physical(1)[0], 0xA1);
}

TEST_F(ExpandedMemory, FreedPagesAreGivenBackEmptyAndLeaveTheFrame) {
  const uint16_t all = Allocate(kDefaultPages);
  uint16_t more = 0;
  // One page is within the 64 installed but none is free, which tells this status from
  // kMoreThanInstalled.
  EXPECT_EQ(ems::AllocatePages(1, more), ems::kMoreThanFree);
  ASSERT_EQ(ems::MapPage(0, 0, all), ems::kOk);
  std::memset(frame, 0x55, ems::kPageBytes);
  ASSERT_EQ(ems::DeallocatePages(all), ems::kOk);
  EXPECT_EQ(frame[0], 0);  // the frame shows no page any more
  frame[0] = 0x66;         // and writing there reaches no page
  // Taking every page again is sure to include the one filled with 0x55, whatever order pages are
  // handed out in.
  const uint16_t again = Allocate(kDefaultPages);
  for (int page = 0; page < kDefaultPages; ++page) {
    const uint8_t* bytes = ems::LogicalPageForTest(again, page);
    ASSERT_EQ(bytes[0], 0) << page;
    ASSERT_EQ(bytes[ems::kPageBytes - 1], 0) << page;
  }
}

TEST_F(ExpandedMemory, AResetFreesEveryHandle) {
  const uint16_t handle = Allocate(kDefaultPages);
  headless::Reset();
  EXPECT_EQ(ems::MapPage(0, 0, handle), ems::kInvalidHandle);
  // Succeeds only if the reset gave back all 64 pages.
  Allocate(kDefaultPages);
}

TEST_F(ExpandedMemory, FailuresGiveTheManagersStatus) {
  const uint16_t handle = Allocate(3);
  const uint16_t freed = Allocate(1);
  ASSERT_EQ(ems::DeallocatePages(freed), ems::kOk);
  uint16_t unused = 0;
  struct Case {
    const char* what;
    std::function<ems::Status()> call;
    ems::Status status;
  };
  // The rows run in order and share state: "restore unsaved" must come before "save", and each
  // repeated call relies on the row above it. With 3 of 64 pages held, 61 are free, so asking for
  // 62 exceeds the free pages and 65 the installed ones.
  const std::vector<Case> cases{
      {"no page", [&] { return ems::AllocatePages(0, unused); }, ems::kZeroPages},
      {"more than installed", [&] { return ems::AllocatePages(kDefaultPages + 1, unused); }, ems::kMoreThanInstalled},
      {"more than free", [&] { return ems::AllocatePages(kDefaultPages - 2, unused); }, ems::kMoreThanFree},
      {"map, handle 0", [&] { return ems::MapPage(0, 0, 0); }, ems::kInvalidHandle},
      {"map, freed handle", [&] { return ems::MapPage(0, 0, freed); }, ems::kInvalidHandle},
      {"map, logical page 3 of 3", [&] { return ems::MapPage(0, 3, handle); }, ems::kLogicalPageOutOfRange},
      {"map, logical page -1", [&] { return ems::MapPage(0, -1, handle); }, ems::kLogicalPageOutOfRange},
      {"map, physical page 4", [&] { return ems::MapPage(4, 0, handle); }, ems::kPhysicalPageOutOfRange},
      {"map, physical page -1", [&] { return ems::MapPage(-1, 0, handle); }, ems::kPhysicalPageOutOfRange},
      {"free, freed handle", [&] { return ems::DeallocatePages(freed); }, ems::kInvalidHandle},
      {"save, freed handle", [&] { return ems::SavePageMap(freed); }, ems::kInvalidHandle},
      {"restore, freed handle", [&] { return ems::RestorePageMap(freed); }, ems::kInvalidHandle},
      {"restore unsaved", [&] { return ems::RestorePageMap(handle); }, ems::kNoSavedMap},
      {"save", [&] { return ems::SavePageMap(handle); }, ems::kOk},
      {"save twice", [&] { return ems::SavePageMap(handle); }, ems::kMapAlreadySaved},
      {"restore", [&] { return ems::RestorePageMap(handle); }, ems::kOk},
      {"restore twice", [&] { return ems::RestorePageMap(handle); }, ems::kNoSavedMap},
  };
  for (const Case& c : cases) EXPECT_EQ(c.call(), c.status) << c.what;
}

TEST_F(ExpandedMemory, EveryHandleInUseGivesNoHandleLeft) {
  // 16384 KB is 1024 pages, so one-page allocations run out of handles before pages; the default
  // 64 pages would run out first.
  ASSERT_TRUE(ems::Configure("16384"));
  std::vector<uint16_t> handles;
  uint16_t handle = 0;
  while (ems::AllocatePages(1, handle) == ems::kOk) handles.push_back(handle);
  EXPECT_EQ(ems::AllocatePages(1, handle), ems::kNoHandleLeft);
  EXPECT_EQ(handles.size(), 254u);  // 1..254: handle 0 is the system's
}

TEST_F(ExpandedMemory, TheSettingGivesTheAmountOrIsRefused) {
  struct Case {
    const char* text;
    bool accepted;
    int pages;  // installed after it (the default's when refused)
  };
  for (const Case& c : {Case{"", true, kDefaultPages}, {"0", true, 0}, {"16", true, 1}, {"32768", true, 2048},
                        {"15", false, kDefaultPages}, {"24", false, kDefaultPages}, {"32784", false, kDefaultPages},
                        {"-16", false, kDefaultPages}, {" 16", false, kDefaultPages}, {"16k", false, kDefaultPages},
                        {"lots", false, kDefaultPages}}) {
    // Each row starts from the default, so a refused text must leave 64 pages and not the amount
    // of the row before.
    headless::Reset();
    EXPECT_EQ(ems::Configure(c.text), c.accepted) << c.text;
    EXPECT_EQ(ems::Present(), c.pages > 0) << c.text;
    uint16_t handle = 0;
    // An amount of 0 skips this call, since asking for no page gives kZeroPages.
    if (c.pages > 0) {
      EXPECT_EQ(ems::AllocatePages(c.pages, handle), ems::kOk) << c.text;
    }
    // One page above the amount gives kMoreThanInstalled even though the call above left none
    // free, so the installed amount is judged first.
    EXPECT_EQ(ems::AllocatePages(c.pages + 1, handle), ems::kMoreThanInstalled) << c.text;
  }
}

TEST_F(ExpandedMemory, TheDeviceOpensOnlyWhileExpandedMemoryIsPresent) {
  int handle = 0;
  ASSERT_EQ(dos::OpenDevice("EMMXXXX0", handle), 0);
  EXPECT_EQ(dos::CloseHandle(handle), 0);
  // The first close released the handle, so a second one is refused.
  EXPECT_EQ(dos::CloseHandle(handle), dos::kInvalidHandle);
  EXPECT_EQ(dos::OpenDevice("emmxxxx0", handle), 0);
  EXPECT_EQ(dos::OpenDevice("EMMXXXX1", handle), dos::kFileNotFound);
  ASSERT_TRUE(ems::Configure("0"));
  EXPECT_EQ(dos::OpenDevice("EMMXXXX0", handle), dos::kFileNotFound);
}

TEST_F(ExpandedMemory, InjectedFaultsFailOneCallAfterTheGivenSuccesses) {
  uint16_t handle = 0;
  faults::FailAfter(faults::Point::kEmsAllocate, 0);
  // Asks for all 64 pages, so that the next allocation of 64 would fail if this call had kept even
  // one.
  EXPECT_EQ(ems::AllocatePages(kDefaultPages, handle), ems::kInternalError);
  handle = Allocate(kDefaultPages);  // the failed call took no page

  uint8_t* shown = nullptr;
  faults::FailAfter(faults::Point::kEmsFrame, 0);
  EXPECT_EQ(ems::GetPageFrame(shown), ems::kInternalError);
  EXPECT_EQ(ems::GetPageFrame(shown), ems::kOk);

  // Two calls succeed, the third fails and the fourth succeeds again: a fault is spent once it has
  // struck. Logical pages 0 to 3 all exist, so only the fault can cause the failure.
  faults::FailAfter(faults::Point::kEmsMap, 2);
  std::vector<ems::Status> maps;
  for (int page = 0; page < 4; ++page) maps.push_back(ems::MapPage(0, page, handle));
  EXPECT_EQ(maps, (std::vector<ems::Status>{ems::kOk, ems::kOk, ems::kInternalError, ems::kOk}));
}

}  // namespace
