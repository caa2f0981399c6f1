// Tests of adapter detection and direct cell output.
#include "toolkit/screen.h"

#include <gtest/gtest.h>

#include <string>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"

namespace {

using headless::AttrAt;
using headless::CharAt;

// SetUp gives each TEST_F a fresh screen, whose untouched cells the tests expect to be blanks with
// attribute 0x07. Tests that need a certain adapter or mode use plain TEST and call StartClean
// themselves.
class ScreenTest : public ::testing::Test {
 protected:
  void SetUp() override { harness::StartClean(); }
};

// col counts from 1 and substr from 0, hence the - 1. The result ends with the row, so text that
// runs on into the next row takes a second call.
std::string Cells(int col, int row, int count) { return headless::RowText(row).substr(col - 1, count); }

TEST(MakeAttr, PutsTheBackgroundInTheHighNibble) {
  struct Case {
    uint8_t fg, bg, attr;
  };
  // The background is shifted up four bits and the foreground added: 7 on 9 gives 0x97.
  // Backgrounds from 8 up set bit 7, so they must not be cut to three bits.
  for (const Case c : {Case{14, 1, 0x1E}, Case{0, 7, 0x70}, Case{7, 9, 0x97}, Case{15, 15, 0xFF}, Case{0, 0, 0x00}}) {
    EXPECT_EQ(screen::MakeAttr(c.fg, c.bg), c.attr) << int(c.fg) << " on " << int(c.bg);
  }
}

TEST(RepeatChar, GivesCountCopiesAndRepeatChar80CapsOddly) {
  struct Case {
    uint8_t count;
    std::size_t length;
  };
  // 80 is the last count honoured in full; 81 and 255 give a single character, not 80 of them.
  // RepeatChar below has no such cap.
  for (const Case c : {Case{0, 0}, Case{1, 1}, Case{80, 80}, Case{81, 1}, Case{255, 1}}) {
    const std::string_view text = screen::RepeatCharInRow('x', c.count);
    EXPECT_EQ(text, std::string(c.length, 'x')) << int(c.count);
  }
  EXPECT_EQ(screen::RepeatChar('-', 255), std::string(255, '-'));
  EXPECT_EQ(screen::RepeatChar('-', 0), "");
}

TEST_F(ScreenTest, WriteTextRunsOnIntoTheNextRowAndNeverMovesTheCursor) {
  const bios::CursorState before = bios::ReadCursor();
  // a, b and c take columns 78 to 80 of row 3; d and e go to columns 1 and 2 of row 4.
  screen::WriteText(78, 3, 0x1E, "abcde");
  EXPECT_EQ(Cells(77, 3, 4), " abc");
  EXPECT_EQ(Cells(1, 4, 3), "de ");
  EXPECT_EQ(AttrAt(80, 3), 0x1E);
  EXPECT_EQ(AttrAt(2, 4), 0x1E);
  // The cell right behind the text keeps its old attribute, so exactly five cells were written.
  EXPECT_EQ(AttrAt(3, 4), 0x07);
  EXPECT_EQ(bios::ReadCursor().row, before.row);
  EXPECT_EQ(bios::ReadCursor().column, before.column);
}

TEST_F(ScreenTest, WritingStopsAtTheGridsLastCell) {
  uint8_t* memory = bios::TextMemory(screen::state.videoBase);
  // A cell is two bytes, the character and then its attribute. So last is the character of the
  // final cell, last + 1 its attribute and last - 2 the character before it.
  const int last = bios::kTextMemoryBytes - 2;
  // Only a and b fit in columns 79 and 80 of the last row; the other four characters are dropped.
  screen::WriteText(79, bios::kMaxRows, 0x4F, "abcdef");
  EXPECT_EQ(memory[last - 2], 'a');
  EXPECT_EQ(memory[last], 'b');
  EXPECT_EQ(memory[last + 1], 0x4F);
  // Of the 500 attributes only the first has a cell. The final checks show that it arrived and
  // that the character b beside it survived.
  screen::WriteAttrs(80, bios::kMaxRows, 0x12, 500);
  screen::WriteChars(1, bios::kMaxRows + 1, "zz");
  // Positions outside the grid all give the one address just behind the memory. Column 0 of row 1
  // is among them, where plain arithmetic would give an offset of -2, before the start.
  EXPECT_EQ(screen::CellAddress(1, bios::kMaxRows + 1), memory + bios::kTextMemoryBytes);
  EXPECT_EQ(screen::CellAddress(5, bios::kMaxRows + 3), memory + bios::kTextMemoryBytes);
  EXPECT_EQ(screen::CellAddress(0, 1), memory + bios::kTextMemoryBytes);
  EXPECT_EQ(memory[last + 1], 0x12);
  EXPECT_EQ(memory[last], 'b');
}

TEST_F(ScreenTest, WriteCharsAndWriteAttrsChangeOnlyTheirHalfOfEachCell) {
  screen::WriteText(1, 2, 0x1E, "abcd");
  // X and Y replace b and c, while the attributes below go to columns 3 and 4. Column 2 thus
  // changes only its character, column 4 only its attribute and column 3 both.
  screen::WriteChars(2, 2, "XY");
  screen::WriteAttrs(3, 2, 0x4F, 2);
  // A count of 0 must change nothing: column 1 is still 0x1E below.
  screen::WriteAttrs(1, 2, 0x70, 0);
  EXPECT_EQ(Cells(1, 2, 5), "aXYd ");
  EXPECT_EQ(AttrAt(1, 2), 0x1E);
  EXPECT_EQ(AttrAt(2, 2), 0x1E);
  EXPECT_EQ(AttrAt(3, 2), 0x4F);
  EXPECT_EQ(AttrAt(4, 2), 0x4F);
  EXPECT_EQ(AttrAt(5, 2), 0x07);
}

TEST_F(ScreenTest, WriteCentredPutsAnOddSpareColumnOnTheRight) {
  struct Case {
    int x1, x2;
    std::string text;
    int start;
  };
  // "abc" in columns 1 to 10 leaves 7 spare, 3 on the left and 4 on the right, so it starts at
  // column 4. Text wider than its range starts at x1 and is not cut to the range: 12 characters
  // from column 20 end at 31. Only 80 characters at most are shown.
  const Case cases[] = {
      {1, 80, " Help ", 38},
      {1, 10, "abc", 4},
      {1, 80, std::string(80, 'w'), 1},
      {1, 80, std::string(90, 'w'), 1},
      {20, 29, std::string(12, 'w'), 20},
  };
  for (const Case& c : cases) {
    // A new screen for each case, or attributes left by the case before would spoil the 0x07
    // checks beside the text.
    harness::StartClean();
    screen::WriteCentred(c.x1, c.x2, 7, 15, 4, c.text);
    const std::size_t shown = std::min<std::size_t>(c.text.size(), 80);
    const int end = c.start + static_cast<int>(shown);  // first column behind the text, may be on row 8
    const std::string rows = headless::RowText(7) + headless::RowText(8);
    EXPECT_EQ(rows.substr(c.start - 1, shown), c.text.substr(0, shown)) << c.text;
    // Text that starts in column 1 has no cell on its left to check.
    if (c.start > 1) {
      EXPECT_EQ(AttrAt(c.start - 1, 7), 0x07) << c.text;
    }
    EXPECT_EQ(AttrAt(c.start, 7), 0x4F) << c.text;
    // An end of 81 wraps to column 1 of row 8; an end of 44 stays column 44 of row 7.
    EXPECT_EQ(AttrAt((end - 1) % 80 + 1, 7 + (end - 1) / 80), 0x07) << c.text;
  }
}

TEST_F(ScreenTest, ClearRectStopsAtColumnEighty) {
  // Fills rows 1 and 2, so that clearing past column 80 would show as blanks at the start of row
  // 2.
  screen::WriteText(1, 1, 0x1E, std::string(160, 'x'));
  // Columns 70 to 90 would be 21 cells; only the 11 up to column 80 are cleared.
  screen::ClearRect(70, 1, 90, 1, 7, 1);
  EXPECT_EQ(headless::RowText(1), std::string(69, 'x') + std::string(11, ' '));
  EXPECT_EQ(AttrAt(69, 1), 0x1E);
  EXPECT_EQ(AttrAt(70, 1), 0x17);
  EXPECT_EQ(AttrAt(80, 1), 0x17);
  EXPECT_EQ(headless::RowText(2), std::string(80, 'x'));
  EXPECT_EQ(AttrAt(1, 2), 0x1E);
}

TEST_F(ScreenTest, ClearRectWithRowsUpsideDownClearsNothing) {
  screen::WriteText(1, 3, 0x1E, "keep");
  screen::ClearRect(1, 4, 10, 3, 0, 0);
  EXPECT_EQ(Cells(1, 3, 4), "keep");
}

TEST_F(ScreenTest, PaintRectSetsTheAttributesOfEveryRow) {
  screen::WriteText(1, 2, 0x07, "abcdef");
  // Black on 3 gives 0x30. Row 3 holds no text, yet its cells are painted as well.
  screen::PaintRect(2, 2, 4, 3, 0, 3);
  EXPECT_EQ(Cells(1, 2, 6), "abcdef");
  for (int row : {2, 3}) {
    EXPECT_EQ(AttrAt(1, row), 0x07);
    EXPECT_EQ(AttrAt(2, row), 0x30);
    EXPECT_EQ(AttrAt(4, row), 0x30);
    EXPECT_EQ(AttrAt(5, row), 0x07);
  }
}

TEST_F(ScreenTest, SingleLineFrameOnTheWholeScreenLeavesTheInteriorAlone) {
  // Fills exactly rows 2 to 24 in an attribute of its own, so any write of the frame inside its
  // border would show.
  screen::WriteText(1, 2, 0x4E, std::string(80 * 23, '.'));
  screen::DrawFrame(1, 1, 80, 25, 15, 1, 1);
  EXPECT_EQ(headless::RowText(1), "\xDA" + std::string(78, '\xC4') + "\xBF");
  EXPECT_EQ(headless::RowText(25), "\xC0" + std::string(78, '\xC4') + "\xD9");
  for (int row = 2; row <= 24; ++row) {
    EXPECT_EQ(headless::RowText(row), "\xB3" + std::string(78, '.') + "\xB3") << row;
    EXPECT_EQ(AttrAt(1, row), 0x1F);
    EXPECT_EQ(AttrAt(2, row), 0x4E);
    EXPECT_EQ(AttrAt(80, row), 0x1F);
  }
  EXPECT_EQ(AttrAt(40, 1), 0x1F);
  EXPECT_EQ(AttrAt(40, 25), 0x1F);
}

TEST_F(ScreenTest, FrameStylesPickTheirCharacters) {
  struct Case {
    screen::FrameStyle style;
    std::string top, side, bottom;
  };
  // Styles 1 to 4 choose line characters and 0 gives blanks. Another style is itself the
  // character, of which the low byte counts: 0x0141 draws 'A' just as 65 does. side holds the left
  // character, then the right one.
  const Case cases[] = {
      {0, "    ", "  ", "    "},
      {2, "\xC9\xCD\xCD\xBB", "\xBA\xBA", "\xC8\xCD\xCD\xBC"},
      {3, "\xD6\xC4\xC4\xB7", "\xBA\xBA", "\xD3\xC4\xC4\xBD"},
      {4, "\xD5\xCD\xCD\xB8", "\xB3\xB3", "\xD4\xCD\xCD\xBE"},
      {65, "AAAA", "AA", "AAAA"},
      {0x0141, "AAAA", "AA", "AAAA"},
  };
  for (const Case& c : cases) {
    harness::StartClean();
    // Dots on all three rows show that the interior and column 5, just outside the frame, are left
    // alone.
    screen::WriteText(1, 1, 0x07, std::string(240, '.'));
    screen::DrawFrame(1, 1, 4, 3, 0, 7, c.style);
    EXPECT_EQ(Cells(1, 1, 5), c.top + ".") << c.style;
    EXPECT_EQ(Cells(1, 2, 5), c.side.substr(0, 1) + ".." + c.side.substr(1) + ".") << c.style;
    EXPECT_EQ(Cells(1, 3, 5), c.bottom + ".") << c.style;
    EXPECT_EQ(AttrAt(1, 2), 0x70);
    EXPECT_EQ(AttrAt(2, 2), 0x07);
  }
}

TEST_F(ScreenTest, AFrameOfOneRowShowsTheBottomEdge) {
  // Both edges fall on row 4, and the bottom one is what remains.
  screen::DrawFrame(5, 4, 9, 4, 7, 0, 1);
  EXPECT_EQ(Cells(5, 4, 5), "\xC0\xC4\xC4\xC4\xD9");
}

TEST_F(ScreenTest, PanelIsBlankWithItsFrameOneColumnInside) {
  screen::WriteText(1, 1, 0x4E, std::string(80 * 25, '.'));
  // The panel covers columns 8 to 72: blanks at 8 and 72, the frame on 9 and 71, and 61 columns
  // within. Reading 67 cells from column 7 adds one outside cell on each side.
  screen::DrawPanel(8, 6, 72, 20, 15, 1, 1);
  EXPECT_EQ(Cells(7, 6, 67), ". \xDA" + std::string(61, '\xC4') + "\xBF .");
  EXPECT_EQ(Cells(7, 13, 67), ". \xB3" + std::string(61, ' ') + "\xB3 .");
  EXPECT_EQ(Cells(7, 20, 67), ". \xC0" + std::string(61, '\xC4') + "\xD9 .");
  EXPECT_EQ(Cells(7, 5, 67), std::string(67, '.'));
  EXPECT_EQ(Cells(7, 21, 67), std::string(67, '.'));
  for (int col : {8, 9, 40, 71, 72}) EXPECT_EQ(AttrAt(col, 13), 0x1F) << col;
  EXPECT_EQ(AttrAt(7, 13), 0x4E);
  EXPECT_EQ(AttrAt(73, 13), 0x4E);
}

TEST(DetectAdapter, NamesEveryAdapterTheBiosDescribes) {
  struct Case {
    const char* adapter;
    screen::AdapterKind kind;
    bool egaOrVga;
    bool colour;
  };
  // "unknown" is reported as Cga like "cga", yet HasEgaOrVga differs for the two, so that answer
  // can't be derived from the kind alone. All cases run in mode 3, so a false colour value comes
  // from the adapter.
  const Case cases[] = {
      {"vga", screen::VgaColour, true, true},         {"vga-mono", screen::VgaMono, true, false},
      {"mcga", screen::McgaColour, true, true},       {"mcga-mono", screen::McgaMono, true, false},
      {"ega", screen::EgaColour, true, true},         {"ega-mono", screen::EgaMono, true, false},
      {"cga", screen::Cga, false, true},              {"mda", screen::Mda, false, false},
      {"none", screen::NoDisplay, true, true},        {"unknown", screen::Cga, true, true},
  };
  for (const Case& c : cases) {
    harness::StartClean(25, c.adapter, 3);
    EXPECT_EQ(screen::DetectAdapter(), c.kind) << c.adapter;
    EXPECT_EQ(screen::HasEgaOrVga(), c.egaOrVga) << c.adapter;
    EXPECT_EQ(screen::IsColourDisplay(), c.colour) << c.adapter;
  }
}

TEST(IsColourDisplay, IsFalseInBlackAndWhiteModeEvenOnAColourAdapter) {
  harness::StartClean(25, "vga", 2);
  EXPECT_FALSE(screen::IsColourDisplay());
  harness::StartClean(25, "vga", 3);
  EXPECT_TRUE(screen::IsColourDisplay());
}

TEST(InitTextScreen, ChoosesTheMemoryByModeAndWaitsForRetraceOnlyOnAPlainColourAdapter) {
  struct Case {
    const char* adapter;
    int mode;
    uint16_t base;
    bool snow;
  };
  // Mode 7 selects the monochrome segment on each adapter here, even "cga". The retrace wait needs
  // both "cga" and a colour mode.
  const Case cases[] = {
      {"vga", 7, bios::kMonoSegment, false},   {"cga", 7, bios::kMonoSegment, false},
      {"mda", 7, bios::kMonoSegment, false},   {"vga", 3, bios::kColourSegment, false},
      {"cga", 3, bios::kColourSegment, true},  {"mcga", 3, bios::kColourSegment, false},
      {"ega", 2, bios::kColourSegment, false},
  };
  for (const Case& c : cases) {
    harness::StartClean(25, c.adapter, c.mode);
    EXPECT_EQ(screen::state.videoBase, c.base) << c.adapter << " mode " << c.mode;
    EXPECT_EQ(screen::state.snowCheck, c.snow) << c.adapter << " mode " << c.mode;
  }
}

TEST(InitTextScreen, MonochromeModeWritesIntoTheShownMonochromeMemory) {
  harness::StartClean(25, "vga", 7);
  screen::WriteText(1, 1, 0x70, "mono");
  EXPECT_EQ(headless::RowText(1).substr(0, 4), "mono");
  // The colour memory must stay blank, which shows that the text did not go to the other segment.
  EXPECT_EQ(bios::TextMemory(bios::kColourSegment)[0], ' ');
}

TEST(SnowCheck, OutputWithTheRetraceWaitWritesTheSameCells) {
  harness::StartClean(25, "cga", 3);
  // Without the wait switched on, the checks below would pass without testing it.
  ASSERT_TRUE(screen::state.snowCheck);
  // c lands on column 1 of row 2, where WriteAttrs then recolours it; z goes beside it and keeps
  // the 0x4F set there.
  screen::WriteText(79, 1, 0x1E, "abc");
  screen::WriteAttrs(1, 2, 0x4F, 2);
  screen::WriteChars(2, 2, "z");
  EXPECT_EQ(Cells(79, 1, 2) + Cells(1, 2, 2), "abcz");
  EXPECT_EQ(AttrAt(1, 2), 0x4F);
  EXPECT_EQ(AttrAt(2, 2), 0x4F);
}

TEST(AttributeBit7, FollowsTheDisplayClass) {
  struct Case {
    uint8_t displayClass;
    bool switches;
  };
  // Only classes 2 and 3 switch the bit; for the others both calls must leave it as it was.
  for (const Case c : {Case{1, false}, Case{2, true}, Case{3, true}, Case{0, false}, Case{4, false}}) {
    harness::StartClean();
    screen::SetBrightBackground(c.displayClass);
    EXPECT_EQ(bios::BrightBackgrounds(), c.switches) << int(c.displayClass);
    // Turns bright backgrounds on for every class, so that SetBlinking has something to turn off.
    // Where it does nothing they stay on, hence the negated expectation.
    bios::ToggleIntensityBlinking(0);
    screen::SetBlinking(c.displayClass);
    EXPECT_EQ(bios::BrightBackgrounds(), !c.switches) << int(c.displayClass);
  }
}

}  // namespace
