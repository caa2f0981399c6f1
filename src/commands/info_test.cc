// Tests of the information pop-up: its window and lines, and the page given back cell for cell.
#include "commands/info.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/decode.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "view/page.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::StartViewer;

// Header lines with `count` information lines "Info 1", "Info 2"...
std::string InfoHeader(int count) {
  std::string header = "@title Test\n";
  // A count of 0 leaves the title alone.
  for (int i = 1; i <= count; ++i) header += "@info Info " + std::to_string(i) + "\n";
  return header;
}

void StartWithInfo(const std::string& header, std::string_view adapter = "vga", int videoMode = 3) {
  StartViewer(harness::NumberedLines(60, header), 25, adapter, videoMode);
}

// Every cell of the screen, characters and attributes.
std::vector<uint8_t> Cells() {
  std::vector<uint8_t> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // Each cell gives its character, then its attribute: 80 x 25 x 2 = 4,000 bytes, which two
      // snapshots compare in one step.
      cells.push_back(headless::CharAt(col, row));
      cells.push_back(headless::AttrAt(col, row));
    }
  }
  return cells;
}

std::string Columns(int row, int first, int last) { return headless::RowText(row).substr(first - 1, last - first + 1); }

TEST(InfoWindowTest, FramesTenLinesCentredInWhiteOnBlue) {
  StartWithInfo(InfoHeader(10));
  Press({Key{'I'}});
  // Columns 8 to 72 blanked, the frame on columns 9 to 71.
  EXPECT_EQ(Columns(6, 8, 72), " \xda" + std::string(61, '\xc4') + "\xbf ");
  EXPECT_EQ(Columns(20, 8, 72), " \xc0" + std::string(61, '\xc4') + "\xd9 ");
  // "Info 1" leaves 55 of the 61 columns free, 27 on the left and 28 on the right; "Info 10"
  // leaves 54, split evenly.
  EXPECT_EQ(Columns(8, 10, 70), std::string(27, ' ') + "Info 1" + std::string(28, ' '));
  EXPECT_EQ(Columns(17, 10, 70), std::string(27, ' ') + "Info 10" + std::string(27, ' '));
  // Ten lines fill rows 8 to 17, so one blank row remains above them and two below, inside the
  // frame.
  for (const int row : {7, 18, 19}) EXPECT_EQ(Columns(row, 10, 70), std::string(61, ' ')) << row;
  EXPECT_EQ(headless::AttrAt(8, 12), 0x1F);
  EXPECT_EQ(headless::AttrAt(40, 8), 0x1F);
  // The window is still open here; the page's own text attribute is set again only after it
  // closes.
  EXPECT_EQ(dos::TextAttr(), 0x1F);
  // Outside the window the page stays.
  EXPECT_EQ(harness::Trimmed(5), "Line 4");
}

TEST(InfoWindowTest, LongestLineStartsInColumn11) {
  // 58 characters leave 3 columns free, one on the left and two on the right, so the line covers
  // columns 11 to 68.
  const std::string line(58, 'w');
  StartWithInfo("@info " + line);
  Press({Key{'I'}});
  EXPECT_EQ(Columns(8, 11, 68), line);
  EXPECT_EQ(headless::CharAt(10, 8), ' ');
}

TEST(InfoWindowTest, MonochromeWindowIsLightGreyOnBlack) {
  StartWithInfo(InfoHeader(1), "mda", 7);
  Press({Key{'I'}});
  EXPECT_EQ(headless::AttrAt(40, 8), 0x07);
  EXPECT_EQ(headless::AttrAt(9, 6), 0x07);
}

TEST(InfoWindowTest, WithoutLinesTheWindowIsEmpty) {
  StartWithInfo("@title Test");
  Press({Key{'I'}});
  for (int row = 7; row <= 19; ++row) EXPECT_EQ(Columns(row, 10, 70), std::string(61, ' ')) << row;
}

// One way to close the window: the key pressed, and whether the cursor was visible beforehand, as
// both states have to survive.
struct CloseCase {
  Key key;
  bool cursorShown;
};

class InfoCloseTest : public testing::TestWithParam<CloseCase> {};

TEST_P(InfoCloseTest, AnyKeyGivesThePageBackCellForCellWithTheCursor) {
  StartWithInfo(InfoHeader(3));
  view_state::view.blockOn = true;  // a marked block and the page's colours must come back as they were
  view_state::view.blockFirst = 3;
  view_state::view.blockLast = 5;
  // The block is set directly in the view state, so the page must be drawn again for the snapshot
  // to contain it.
  page::DrawPage();
  // Placed after the drawing, at a spot of the test's choosing, so that a cursor merely reset on
  // closing would show up.
  popups::PlaceCursor(17, 9);
  if (GetParam().cursorShown) {
    popups::CursorOn();
  } else {
    popups::CursorOff();
  }
  // Taken before the key that opens the window; later it would include the window's own cells.
  const std::vector<uint8_t> before = Cells();
  const bios::CursorState cursor = bios::ReadCursor();
  const uint16_t top = view_state::view.topLine;
  Press({Key{'I'}, GetParam().key});
  EXPECT_EQ(Cells(), before);
  const bios::CursorState after = bios::ReadCursor();
  EXPECT_EQ(after.row, cursor.row);
  EXPECT_EQ(after.column, cursor.column);
  // Only the bits in the mask have to agree; the others may differ.
  EXPECT_EQ(after.startLine & 0x2F, cursor.startLine & 0x2F);
  EXPECT_EQ(after.endLine & 0x0F, cursor.endLine & 0x0F);
  EXPECT_EQ(view_state::view.topLine, top);
  // Depth 0 shows that the saved screen was released as well as redrawn.
  EXPECT_EQ(popups::state.popUpDepth, 0);
  EXPECT_EQ(dos::TextAttr(), schemes::state.scheme.text);
}

// A plain character, an extended key and code 27 are tried, as one closing key may be of either
// kind.
INSTANTIATE_TEST_SUITE_P(Keys, InfoCloseTest,
                         testing::Values(CloseCase{Key{'x'}, false}, CloseCase{Extended(input::kDown), true},
                                         CloseCase{Key{27}, false}));

TEST(InfoResizeTest, AScreenThatChangedSizeGetsTheWindowAndThenThePageAgain) {
  StartWithInfo(InfoHeader(2));
  headless::SetRows(50);
  // Running out of keys throws out of ShowInfo before it closes its window, which is why the test
  // closes the pop-up itself further down.
  EXPECT_THROW(info::ShowInfo(), headless::ScriptEnded);
  // The window keeps its fixed place, so its first line is on row 8 on 50 rows too, while the
  // status row moves to row 50.
  EXPECT_EQ(Columns(8, 10, 70), std::string(27, ' ') + "Info 1" + std::string(28, ' '));
  EXPECT_EQ(headless::RowText(50).substr(0, 4), " L: ");
  popups::ClosePopUp();

  StartWithInfo(InfoHeader(2));
  headless::SetRows(50);
  headless::PushKey('x');
  info::ShowInfo();
  // Closing puts back cells saved before the page was redrawn for 50 rows. Checking every page row
  // shows that the page was drawn once more after that.
  for (int row = 2; row <= 49; ++row) EXPECT_EQ(harness::Trimmed(row), "Line " + std::to_string(row - 1)) << row;
  EXPECT_EQ(headless::RowText(50).substr(0, 4), " L: ");
}

}  // namespace
