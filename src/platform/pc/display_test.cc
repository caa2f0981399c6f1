// Tests of what the display back end is handed: memory of the mode, rows, cursor and bit 7.
#include "platform/pc/display.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"

namespace {

namespace display = platform::display;

// Puts the headless platform into a known state, drives it through BIOS, console or scroll calls,
// and checks the frame that the display back end would be given. The screen, the cursor and the
// pending scrolls and bell outlive a single call, so a test resets before it sets up its case.
// CurrentFrame gathers that state into a frame, and Present marks the point after which scrolls
// and bell must no longer be carried.
TEST(Frame, ShowsTheMemoryOfTheCurrentMode) {
  headless::Reset(43);
  bios::SetCursorPosition(4, 70);
  const platform::backend::Frame frame = display::CurrentFrame();
  EXPECT_EQ(frame.cells, bios::TextMemory(bios::kColourSegment));
  EXPECT_EQ(frame.rows, 43);
  EXPECT_EQ(frame.cursorRow, 4);
  EXPECT_EQ(frame.cursorColumn, 70);
  EXPECT_FALSE(frame.monochrome);
  EXPECT_FALSE(frame.brightBackgrounds);
  // Zero makes attribute bit 7 mean a bright background instead of blinking, which a newly taken
  // frame must report.
  bios::ToggleIntensityBlinking(0);
  EXPECT_TRUE(display::CurrentFrame().brightBackgrounds);

  headless::Reset(25, "mda", 7);
  const platform::backend::Frame mono = display::CurrentFrame();
  EXPECT_EQ(mono.cells, bios::TextMemory(bios::kMonoSegment));
  EXPECT_TRUE(mono.monochrome);
  EXPECT_EQ(mono.rows, 25);
}

TEST(Frame, CursorShapes) {
  const struct {
    int mode;
    uint8_t start, end;
    bool visible, block;
  } cases[] = {
      {3, 6, 7, true, false},   {3, 0, 7, true, true},    {3, 4, 7, true, false},
      {3, 3, 7, true, true},    {3, 0x20, 0, false, false}, {3, 0x26, 7, false, false},
      {7, 12, 13, true, false}, {7, 11, 12, true, false}, {7, 0, 13, true, true},
      {7, 6, 7, true, false},
  };
  for (const auto& c : cases) {
    headless::Reset(25, "vga", c.mode);
    bios::SetCursorType(c.start, c.end);
    const platform::backend::Frame frame = display::CurrentFrame();
    const std::string shape =
        std::to_string(c.mode) + ": " + std::to_string(c.start) + ".." + std::to_string(c.end);
    EXPECT_EQ(frame.cursorVisible, c.visible) << shape;
    // The table's block value means nothing for a hidden cursor, so it is not compared.
    if (c.visible) {
      EXPECT_EQ(frame.cursorBlock, c.block) << shape;
    }
  }
}

TEST(Frame, StartsWithAVisibleUnderlineAtTheTopLeft) {
  headless::Reset();
  // Moves and hides the cursor first, so that the second Reset has something to undo.
  bios::SetCursorPosition(3, 3);
  bios::SetCursorType(0x20, 0);
  headless::Reset();
  const platform::backend::Frame frame = display::CurrentFrame();
  EXPECT_EQ(frame.cursorRow, 0);
  EXPECT_EQ(frame.cursorColumn, 0);
  EXPECT_TRUE(frame.cursorVisible);
  EXPECT_FALSE(frame.cursorBlock);
  EXPECT_EQ(bios::ReadCursor().startLine, 6);
  EXPECT_EQ(bios::ReadCursor().endLine, 7);
}

// A scroll of the same rows the same way adds to the last; others are noted apart, up to the limit;
// the next Present takes them.
TEST(Frame, CarriesTheScrollsSinceTheLastPresent) {
  headless::Reset();
  display::NoteScroll(1, 23, 1, 0x07);
  display::NoteScroll(1, 23, 1, 0x07);
  display::NoteScroll(1, 23, -1, 0x07);
  display::NoteScroll(0, 24, 1, 0x1F);
  const platform::backend::Frame frame = display::CurrentFrame();
  // Stops here on a wrong count, since the loop below reads three entries.
  ASSERT_EQ(frame.scrollCount, 3);
  EXPECT_EQ(frame.scrolls, display::scrolls.data());
  const platform::backend::Scroll expected[] = {{1, 23, 2, 0x07}, {1, 23, -1, 0x07}, {0, 24, 1, 0x1F}};
  for (int i = 0; i < 3; ++i) EXPECT_EQ(frame.scrolls[i], expected[i]) << i;
  display::Present();
  EXPECT_EQ(display::CurrentFrame().scrollCount, 0);

  // Alternating the top row between 0 and 1 keeps neighbouring scrolls from merging, so the last
  // three calls go past the limit.
  for (int i = 0; i < platform::backend::kMaxScrolls + 3; ++i) display::NoteScroll(i % 2, 20, 1, 0x07);
  EXPECT_EQ(display::CurrentFrame().scrollCount, platform::backend::kMaxScrolls);
}

TEST(Frame, CarriesABellWrittenToTheConsoleOnce) {
  headless::Reset();
  EXPECT_FALSE(display::CurrentFrame().bell);
  dos::Write("\a");
  EXPECT_TRUE(display::CurrentFrame().bell);
  EXPECT_EQ(headless::CharAt(1, 1), ' ');  // the bell takes no cell
  display::Present();
  EXPECT_FALSE(display::CurrentFrame().bell);
}

}  // namespace
