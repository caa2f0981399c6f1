// The reading of a PC text attribute as a terminal cell style.
#include "platform/terminal/terminal_style.h"

#include <array>

namespace platform::terminal {

namespace {

// ANSI colour numbers of the PC colours, in PC order: black, blue, green, cyan, red, magenta,
// brown, light grey, then their bright forms: dark grey ... yellow, white.
constexpr std::array<int, 16> kAnsiColours{0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};

// How light each PC colour looks (the luma of the colour adapter's palette, 0-255).
constexpr std::array<int, 16> kLightness{0,  19,  100, 119, 51,  70,  101, 170,
                                         85, 104, 185, 204, 136, 155, 236, 255};

constexpr int kOwnColour = -1;
constexpr uint8_t kBit7 = 0x80;
constexpr int kBright = 8;
constexpr int kBlack = 0;
constexpr int kBlue = 1;
constexpr int kLightGrey = 7;

constexpr CellStyle Plain(int fg, int bg) { return {fg, bg, false, false, false, false, false}; }

CellStyle MonochromeStyle(int fg, int bg) {
  CellStyle style = Plain(kOwnColour, kOwnColour);
  style.bold = fg >= kBright;
  if ((fg & 7) == kBlue && bg == 0) {
    style.underline = true;
  } else if (fg == bg) {
    style.invisible = true;
  } else {
    style.reverse = kLightness[bg] > kLightness[fg];
  }
  return style;
}

// Eight colours lose the intensity of both: a colour on its own bright or dark form would vanish,
// so the text takes the plainest colour that shows on that background instead (black on light
// grey, light grey on any other), bold still where it was bright.
CellStyle ColourStyle(int fg, int bg, Palette palette) {
  if (palette == Palette::kSixteen) return Plain(kAnsiColours[fg], kAnsiColours[bg]);
  const int dark = (fg & 7) == (bg & 7) && fg != bg ? ((bg & 7) == kLightGrey ? kBlack : kLightGrey) : fg & 7;
  CellStyle style = Plain(kAnsiColours[dark], kAnsiColours[bg & 7]);
  style.bold = fg >= kBright;
  return style;
}

}  // namespace

Palette PaletteFor(int colours) {
  if (colours >= 16) return Palette::kSixteen;
  if (colours >= 8) return Palette::kEight;
  return Palette::kNone;
}

CellStyle ReadAttribute(uint8_t attr, Palette palette, bool brightBackgrounds, bool monochrome) {
  const int fg = attr & 0x0F;
  const int bg = brightBackgrounds ? attr >> 4 : (attr >> 4) & 7;
  const bool readAsMonochrome = monochrome || palette == Palette::kNone;
  CellStyle style = readAsMonochrome ? MonochromeStyle(fg, bg) : ColourStyle(fg, bg, palette);
  style.blink = !brightBackgrounds && (attr & kBit7) != 0;
  return style;
}

}  // namespace platform::terminal
