// Tests of the headless back end: a full reset of the platform and the screen read back.
#include "platform/headless/headless.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/keys.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/files.h"
#include "platform/pc/printer.h"

namespace {

using namespace std::string_literals;

void Ignore() {}

// The second Reset asks for other rows and another card than the first, so a leftover shows: 50
// rows or mode 7 in place of 30 and 3.
TEST(Headless, ResetPutsEveryServiceBackToItsStart) {
  headless::Reset(50, "vga", 3);
  dos::SetWindow(5, 5, 20, 20);
  dos::SetTextAttr(0x4E);
  dos::Write("dirty");
  bios::SetCursorType(0x20, 0);
  bios::ToggleIntensityBlinking(0);
  dos::ConfigurePrinter("/dev/null");
  headless::FailWritesAfter(0);
  bios::SetModeChangeHandler(Ignore);
  bios::SetTextMode(7, false);
  dos::HeapAllocate(100);
  headless::PushText("keys");
  headless::PushExtended(keys::kDown);
  dos::ReadKey();
  dos::Pause(300);
  headless::SetArgs({"1"});
  dos::WriteStandardOutput("out");
  ASSERT_THROW(dos::Terminate(0), headless::ProgramEnded);

  headless::Reset(30, "cga", 3);
  EXPECT_EQ(bios::ScreenRows(), 30);
  EXPECT_EQ(bios::VideoMode(), 3);
  EXPECT_FALSE(bios::ReadDisplayCombination().confirmed);
  EXPECT_EQ(headless::RowText(5), std::string(80, ' '));
  // The window began at 5,5, so the five letters of "dirty" went to columns 5 to 9 and this cell
  // held the last one.
  EXPECT_EQ(headless::AttrAt(9, 5), 0x07);
  EXPECT_EQ(dos::TextAttr(), 0x07);
  EXPECT_EQ(dos::WindowLastRow(), 30);
  EXPECT_EQ(dos::WhereX(), 1);
  EXPECT_EQ(dos::WhereY(), 1);
  const bios::CursorState cursor = bios::ReadCursor();
  EXPECT_EQ(cursor.row, 0);
  EXPECT_EQ(cursor.column, 0);
  EXPECT_EQ(cursor.startLine, 6);
  EXPECT_EQ(cursor.endLine, 7);
  EXPECT_FALSE(bios::BrightBackgrounds());
  EXPECT_EQ(dos::printerTarget.kind, dos::PrinterTargetKind::kNone);
  EXPECT_EQ(dos::bytesBeforeWriteFault, dos::kNoWriteFault);
  EXPECT_EQ(dos::HeapTop(), 0u);
  EXPECT_EQ(headless::PendingKeys(), 0);
  EXPECT_FALSE(dos::KeyAvailable());
  EXPECT_EQ(headless::ClockMilliseconds(), 0u);
  EXPECT_EQ(dos::ParamCount(), 0);
  EXPECT_EQ(headless::StandardOutput(), "");
  // Text written now must stay out of StandardOutput() too: the reset restores the holding back of
  // output, besides emptying what was captured.
  dos::WriteStandardOutput("held again");
  EXPECT_EQ(headless::StandardOutput(), "");
}

TEST(Headless, TheScreenReadsBackAsBytesAndAsTerminalText) {
  headless::Reset();
  dos::GotoXY(1, 2);
  dos::SetTextAttr(0x1F);
  dos::Write("\xC9\xCD" "A\x01");
  // Each cell is a character byte and an attribute byte, so byte 8 of the second row is the
  // character of column 5, just after the four written. RowText gives this 0 as it is, RowUtf8 as
  // a space.
  bios::TextMemory(bios::kColourSegment)[bios::kRowBytes + 8] = 0;
  EXPECT_EQ(headless::CharAt(1, 2), 0xC9);
  EXPECT_EQ(headless::AttrAt(1, 2), 0x1F);
  // The s suffix keeps the 0 inside the literal; a plain literal would end there when compared.
  EXPECT_EQ(headless::RowText(2).substr(0, 6), "\xC9\xCD" "A\x01\0 "s);
  EXPECT_EQ(headless::RowUtf8(2), "╔═A☺ " + std::string(75, ' '));
  EXPECT_EQ(headless::CharAt(0, 1), 0);
  EXPECT_EQ(headless::CharAt(81, 1), 0);
  EXPECT_EQ(headless::CharAt(1, 26), 0);
}

}  // namespace
