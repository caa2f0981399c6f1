// Tests of how PC text attributes look on a terminal.
#include "platform/terminal/terminal_style.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

using platform::terminal::CellStyle;
using platform::terminal::Palette;
using platform::terminal::ReadAttribute;

struct Case {
  uint8_t attr;
  bool brightBackgrounds;
  CellStyle style;
};

void ExpectStyles(Palette palette, bool monochrome, const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    const CellStyle got = ReadAttribute(c.attr, palette, c.brightBackgrounds, monochrome);
    EXPECT_EQ(got, c.style) << "attribute " << std::hex << int(c.attr)
                            << (c.brightBackgrounds ? " bright" : " blink") << ": fg " << std::dec
                            << got.fg << " bg " << got.bg << " bold " << got.bold << " blink " << got.blink
                            << " reverse " << got.reverse << " underline " << got.underline << " invisible "
                            << got.invisible;
  }
}

constexpr bool kBright = true;
constexpr bool kBlink = false;

TEST(TerminalStyle, SixteenColoursInPcOrder) {
  ExpectStyles(Palette::kSixteen, false, {
      {0x07, kBright, {7, 0, false, false, false, false, false}},
      {0x1E, kBright, {11, 4, false, false, false, false, false}},  // yellow on blue
      {0x4F, kBright, {15, 1, false, false, false, false, false}},  // white on red
      {0x62, kBright, {2, 3, false, false, false, false, false}},   // green on brown
      {0x35, kBright, {5, 6, false, false, false, false, false}},   // magenta on cyan
      {0x97, kBright, {7, 12, false, false, false, false, false}},  // bright blue background
      {0xF8, kBright, {8, 15, false, false, false, false, false}},
      {0x97, kBlink, {7, 4, false, true, false, false, false}},     // blinking on blue
      {0x1E, kBlink, {11, 4, false, false, false, false, false}},
  });
}

TEST(TerminalStyle, EightColoursShowBrightnessAsBold) {
  ExpectStyles(Palette::kEight, false, {
      {0x1E, kBright, {3, 4, true, false, false, false, false}},
      {0x17, kBright, {7, 4, false, false, false, false, false}},
      {0x9F, kBright, {7, 4, true, false, false, false, false}},  // bright background: its dark form
      {0x9F, kBlink, {7, 4, true, true, false, false, false}},
  });
}

TEST(TerminalStyle, MonochromeReading) {
  const std::vector<Case> cases = {
      {0x07, kBlink, {-1, -1, false, false, false, false, false}},
      {0x0F, kBlink, {-1, -1, true, false, false, false, false}},
      {0x70, kBlink, {-1, -1, false, false, true, false, false}},
      {0x01, kBlink, {-1, -1, false, false, false, true, false}},
      {0x09, kBlink, {-1, -1, true, false, false, true, false}},
      {0x00, kBlink, {-1, -1, false, false, false, false, true}},
      {0x87, kBlink, {-1, -1, false, true, false, false, false}},
      {0xF0, kBlink, {-1, -1, false, true, true, false, false}},
      {0x78, kBlink, {-1, -1, true, false, true, false, false}},
      {0x1E, kBlink, {-1, -1, true, false, false, false, false}},   // yellow is lighter than blue
      {0x1F, kBlink, {-1, -1, true, false, false, false, false}},
      {0x30, kBlink, {-1, -1, false, false, true, false, false}},   // black on cyan
      {0x4E, kBlink, {-1, -1, true, false, false, false, false}},
      {0x2A, kBlink, {-1, -1, true, false, false, false, false}},   // light green on green
      {0x71, kBlink, {-1, -1, false, false, true, false, false}},   // blue on light grey
      {0x77, kBlink, {-1, -1, false, false, false, false, true}},
      {0x91, kBright, {-1, -1, false, false, true, false, false}},  // blue on light blue
      {0x81, kBlink, {-1, -1, false, true, false, true, false}},
  };
  ExpectStyles(Palette::kNone, false, cases);
  ExpectStyles(Palette::kSixteen, true, cases);  // mode 7 on a colour terminal
  ExpectStyles(Palette::kEight, true, cases);
}

// Wherever the adapter shows text (its foreground differs from its background), the terminal
// shows it too, for every attribute byte under both readings of bit 7: on 8 colours, which lose
// the intensity of both, and without colours.
TEST(TerminalStyle, TextThatTheAdapterShowsNeverVanishes) {
  for (const Palette palette : {Palette::kSixteen, Palette::kEight, Palette::kNone}) {
    for (const bool brightBackgrounds : {kBright, kBlink}) {
      for (int attr = 0; attr < 256; ++attr) {
        const int bg = brightBackgrounds ? attr >> 4 : (attr >> 4) & 7;
        if ((attr & 0x0F) == bg) continue;  // hidden on the adapter too
        const CellStyle style = ReadAttribute(uint8_t(attr), palette, brightBackgrounds, false);
        const bool terminalsOwnPair = style.fg == -1 && style.bg == -1;
        EXPECT_TRUE(!style.invisible && (terminalsOwnPair || style.fg != style.bg))
            << "attribute " << std::hex << attr << " palette " << int(palette) << " bright " << brightBackgrounds
            << ": fg " << std::dec << style.fg << " bg " << style.bg;
      }
    }
  }
}

TEST(TerminalStyle, EightColoursGiveAForegroundOnItsOwnBackgroundAnotherColour) {
  ExpectStyles(Palette::kEight, false, {
      {0x80, kBright, {7, 0, false, false, false, false, false}},  // black on dark grey
      {0x19, kBright, {7, 4, true, false, false, false, false}},   // light blue on blue
      {0xF7, kBright, {0, 7, false, false, false, false, false}},  // light grey on white
      {0x08, kBlink, {7, 0, true, false, false, false, false}},    // dark grey on black
  });
}

}  // namespace
