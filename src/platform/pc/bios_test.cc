// Tests of the emulated BIOS: each adapter's answers to the probes, modes, text memory and bit 7.
#include "platform/pc/bios.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/pc/dos.h"

namespace {

// Checks the emulated BIOS through its public calls alone. Every test first calls headless::Reset
// with the terminal rows, adapter name and video mode it needs, because the BIOS state is shared
// and would otherwise carry over from the test before. The adapter probes run one test body over a
// table of expected answers. The other tests change a setting and read it back through a different
// call or straight from the text memory.
constexpr uint16_t kBxPreset = 0x0010;
// Both registers go in with known values, so an adapter that does not answer can be told by their
// coming back untouched. BH of the BX preset is already 0, the answer of a colour adapter, so
// there the change has to show in BL.
constexpr uint16_t kCxPreset = 0xFFFF;

// What a caller sees of each probe.
struct AdapterAnswers {
  std::string name;
  bool combinationConfirmed;
  // Compared only when the combination is confirmed. The 0 in the "cga" row is a filler, while the
  // 0x00 in the "none" row is a real expectation.
  uint8_t activeCode;
  bool egaAnswered;       // BX and CX changed
  uint8_t egaMonochrome;  // BH when answered
  bool videoState;
  bool addressing;
  // In the table the value 3 goes with own mode 7 and with no other: "mcga-mono" has a monochrome
  // display code but keeps 2, with mode 2.
  int equipmentVideo;  // bits 4-5
  uint8_t ownMode;
};

class AdapterProbes : public testing::TestWithParam<AdapterAnswers> {};

TEST_P(AdapterProbes, AnswerAsTheRealAdapter) {
  const AdapterAnswers& want = GetParam();
  // kAdapterMode stands in place of a mode number, so the mode read at the end must be the
  // adapter's own.
  headless::Reset(25, want.name, bios::kAdapterMode);
  const bios::DisplayCombination combination = bios::ReadDisplayCombination();
  EXPECT_EQ(combination.confirmed, want.combinationConfirmed);
  if (want.combinationConfirmed) {
    EXPECT_EQ(combination.activeCode, want.activeCode);
  }
  const bios::EgaInformation ega = bios::ReadEgaInformation(kBxPreset, kCxPreset);
  EXPECT_EQ(ega.bx != kBxPreset && ega.cx != kCxPreset, want.egaAnswered);
  // Together with the line above this demands that BX and CX change both or not at all; if only
  // one changed, one of the two checks would fail whatever the table says.
  EXPECT_EQ(ega.bx == kBxPreset && ega.cx == kCxPreset, !want.egaAnswered);
  if (want.egaAnswered) {
    EXPECT_EQ(ega.bx >> 8, want.egaMonochrome);
  }
  EXPECT_EQ(bios::VideoStateBufferSize(), want.videoState);
  EXPECT_EQ(bios::EnableVideoAddressing(), want.addressing);
  EXPECT_EQ((bios::EquipmentList() >> 4) & 3, want.equipmentVideo);
  EXPECT_EQ(bios::VideoMode(), want.ownMode);
}

INSTANTIATE_TEST_SUITE_P(EveryAdapter, AdapterProbes,
                         testing::Values(AdapterAnswers{"vga", true, 0x08, true, 0, true, true, 2, 3},
                                         AdapterAnswers{"vga-mono", true, 0x07, true, 1, true, true, 3, 7},
                                         AdapterAnswers{"mcga", true, 0x0C, false, 0, false, true, 2, 3},
                                         AdapterAnswers{"mcga-mono", true, 0x0B, false, 0, false, true, 2, 2},
                                         AdapterAnswers{"ega", false, 0, true, 0, false, false, 2, 3},
                                         AdapterAnswers{"ega-mono", false, 0, true, 1, false, false, 3, 7},
                                         AdapterAnswers{"cga", false, 0, false, 0, false, false, 2, 3},
                                         AdapterAnswers{"mda", false, 0, false, 0, false, false, 3, 7},
                                         AdapterAnswers{"none", true, 0x00, true, 0, true, true, 0, 3},
                                         AdapterAnswers{"unknown", true, 0x02, true, 0, true, true, 2, 3}),
                         [](const testing::TestParamInfo<AdapterAnswers>& info) {
                           std::string name = info.param.name;
                           // GoogleTest takes only letters, digits and underscores in a
                           // parameter's name, so "vga-mono" becomes "vga_mono".
                           for (char& c : name) c = c == '-' ? '_' : c;
                           return name;
                         });

TEST(AdapterSetting, UnknownNameOrModeChangesNothing) {
  headless::Reset(25, "cga", 3);
  EXPECT_FALSE(bios::ConfigureAdapter("hercules", 7));
  // The name is good and only the mode is out of range, one past a byte. Had the name been applied
  // before the mode was refused, the combination below would be confirmed, as it is for "vga".
  EXPECT_FALSE(bios::ConfigureAdapter("vga", 256));
  EXPECT_FALSE(bios::ReadDisplayCombination().confirmed);
  EXPECT_EQ(bios::VideoMode(), 3);
  EXPECT_THROW(headless::Reset(25, "hercules", 7), std::invalid_argument);
}

TEST(AdapterSetting, AnyModeMayBeGiven) {
  headless::Reset(25, "vga", 0x12);
  EXPECT_EQ(bios::VideoMode(), 0x12);
  ASSERT_TRUE(bios::ConfigureAdapter("mda", 2));
  EXPECT_EQ(bios::VideoMode(), 2);
}

TEST(StatusRegister, AlwaysInVerticalRetrace) {
  headless::Reset();
  EXPECT_NE(bios::ReadStatusRegister() & 0x08, 0);
}

TEST(Bit7, BothSwitchesSetItsMeaning) {
  headless::Reset();
  EXPECT_FALSE(bios::BrightBackgrounds());
  bios::ToggleIntensityBlinking(0);
  EXPECT_TRUE(bios::BrightBackgrounds());
  bios::ToggleIntensityBlinking(1);
  EXPECT_FALSE(bios::BrightBackgrounds());
  // 0x09 and 0x29 differ only in bit 5: clear gives bright backgrounds, set gives blinking. Each
  // of the four calls starts from the opposite state, so one that did nothing would be noticed.
  bios::WriteModeControlRegister(0x09);
  EXPECT_TRUE(bios::BrightBackgrounds());
  bios::WriteModeControlRegister(0x29);
  EXPECT_FALSE(bios::BrightBackgrounds());
}

TEST(TextMemory, TwoSeparateGridsStartBlank) {
  headless::Reset();
  uint8_t* mono = bios::TextMemory(bios::kMonoSegment);
  uint8_t* colour = bios::TextMemory(bios::kColourSegment);
  ASSERT_NE(mono, colour);
  for (int i = 0; i < bios::kTextMemoryBytes; i += 2) {
    // Characters lie at even offsets and attributes at odd ones. ASSERT stops at the first wrong
    // cell instead of reporting thousands.
    ASSERT_EQ(mono[i], 0x20);
    ASSERT_EQ(mono[i + 1], 0x07);
    ASSERT_EQ(colour[i], 0x20);
    ASSERT_EQ(colour[i + 1], 0x07);
  }
}

TEST(TextMode, SettingAModeBlanksItsMemoryHomesTheCursorAndRestoresBlinking) {
  headless::Reset(25, "vga", 0x13);
  // Marks both memories, so that the test can tell the blanking of the colour memory, which mode 3
  // shows, from a blanking of both: 'X' must go and 'Y' must stay.
  bios::TextMemory(bios::kColourSegment)[0] = 'X';
  bios::TextMemory(bios::kMonoSegment)[0] = 'Y';
  bios::SetCursorPosition(5, 9);
  bios::ToggleIntensityBlinking(0);
  bios::SetTextMode(3, false);
  EXPECT_EQ(bios::VideoMode(), 3);
  EXPECT_EQ(bios::TextMemory(bios::kColourSegment)[0], 0x20);
  EXPECT_EQ(bios::TextMemory(bios::kMonoSegment)[0], 'Y');
  EXPECT_EQ(bios::ReadCursor().row, 0);
  EXPECT_EQ(bios::ReadCursor().column, 0);
  EXPECT_FALSE(bios::BrightBackgrounds());
}

TEST(ScreenRows, TheTerminalsRowsWithinLimits) {
  // 24 must come back unchanged, while 23 and 10 are both raised to kMinRows and 300 is lowered to
  // kMaxRows.
  for (const auto& [terminalRows, shown] :
       {std::pair{25, 25}, {24, 24}, {50, 50}, {23, bios::kMinRows}, {10, bios::kMinRows}, {300, bios::kMaxRows}}) {
    headless::Reset(terminalRows);
    EXPECT_EQ(bios::ScreenRows(), shown) << terminalRows;
  }
}

}  // namespace
