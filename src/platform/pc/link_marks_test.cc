// Tests of the link marks that the display hands to the back end with the frame: they hold while
// their cells stay, follow the console's scrolls, and give way to new ones.
#include "platform/pc/link_marks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"

namespace {

namespace link_marks = platform::link_marks;
using platform::backend::LinkMark;

constexpr std::string_view kSite = "https://example.org";
constexpr std::string_view kMail = "mailto:me@example.org";

// The links of the frame that the display would present now.
std::vector<LinkMark> FrameLinks() {
  const platform::backend::Frame frame = platform::display::CurrentFrame();
  return {frame.links, frame.links + frame.linkCount};
}

void WriteAt(int col, int row, std::string_view text) {
  uint8_t* cell = bios::ShownTextMemory() + (row - 1) * 160 + (col - 1) * 2;
  for (char c : text) {
    *cell++ = static_cast<uint8_t>(c);
    *cell++ = 0x07;
  }
}

class LinkMarksTest : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    WriteAt(5, 3, "the site and the mail");
    dos::MarkLink(5, 3, 8, kSite);
    dos::MarkLink(18, 3, 8, kMail);
  }
};

TEST_F(LinkMarksTest, AMarkHoldsWhileItsCellsShowWhatTheyShowedAndAgainWhenTheyComeBack) {
  EXPECT_EQ(FrameLinks(), (std::vector<LinkMark>{{2, 4, 8, kSite}, {2, 17, 8, kMail}}));
  WriteAt(9, 3, "#");  // a pop-up over the first one
  EXPECT_EQ(FrameLinks(), (std::vector<LinkMark>{{2, 17, 8, kMail}}));
  WriteAt(9, 3, "s");  // and away again
  EXPECT_EQ(FrameLinks().size(), 2u);
}

TEST_F(LinkMarksTest, AMarkOnTheSameCellsTakesThePlaceOfTheOldOnes) {
  dos::MarkLink(10, 3, 10, kMail);  // over the end of the first and the start of the second
  EXPECT_EQ(FrameLinks(), (std::vector<LinkMark>{{2, 9, 10, kMail}}));
  dos::MarkLink(75, 3, 20, kSite);  // cut at the row's end
  EXPECT_EQ(FrameLinks().back(), (LinkMark{2, 74, 6, kSite}));
}

TEST_F(LinkMarksTest, TheConsolesScrollsCarryTheMarks) {
  dos::SetWindow(1, 2, 80, 24);
  dos::GotoXY(1, 1);
  dos::DeleteLine();  // rows 3 to 24 up by one
  dos::SetWindow(1, 1, 80, 25);
  EXPECT_EQ(FrameLinks(), (std::vector<LinkMark>{{1, 4, 8, kSite}, {1, 17, 8, kMail}}));
  dos::SetWindow(1, 2, 80, 24);
  dos::GotoXY(1, 1);
  dos::DeleteLine();  // row 2 out of the window: the marks go
  dos::SetWindow(1, 1, 80, 25);
  EXPECT_TRUE(FrameLinks().empty());
  WriteAt(5, 2, "the site");  // the same cells where they were: no mark comes back
  EXPECT_TRUE(FrameLinks().empty());
}

TEST_F(LinkMarksTest, WhenFullTheMarksThatNoLongerHoldGoFirstThenTheOldest) {
  for (int i = 2; i < link_marks::kMaxMarks; ++i) dos::MarkLink(1 + i % 80, 5 + i / 80, 1, kSite);
  WriteAt(5, 3, "-");  // the first mark no longer holds
  dos::MarkLink(1, 20, 1, kMail);
  std::vector<LinkMark> links = FrameLinks();
  ASSERT_EQ(links.size(), std::size_t(link_marks::kMaxMarks));
  EXPECT_EQ(links.front(), (LinkMark{2, 17, 8, kMail}));
  EXPECT_EQ(links.back(), (LinkMark{19, 0, 1, kMail}));
  dos::MarkLink(2, 20, 1, kMail);  // full of holding marks: the oldest goes
  links = FrameLinks();
  ASSERT_EQ(links.size(), std::size_t(link_marks::kMaxMarks));
  EXPECT_EQ(links.front(), (LinkMark{4, 2, 1, kSite}));
  EXPECT_EQ(links.back(), (LinkMark{19, 1, 1, kMail}));
}

}  // namespace
