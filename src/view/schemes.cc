// The 19 colour schemes, the marked and message attributes.
#include "view/schemes.h"

#include <algorithm>
#include <array>

#include "document/package.h"
#include "toolkit/screen.h"

namespace schemes {

SchemeState state;

namespace {

// text, bold, italic, underline, statusBar; row 1 is replaced by the document's own state.scheme.
constexpr std::array<ColourScheme, kSchemeCount> kSchemes{{
    {0x07, 0x0E, 0x0A, 0x0F, 0x70},
    {0x07, 0x0F, 0x0E, 0x0B, 0x70},
    {0x07, 0x0C, 0x0E, 0x0A, 0x40},
    {0x07, 0x0E, 0x0F, 0x03, 0x80},
    {0x07, 0x0F, 0x0E, 0x03, 0x1E},
    {0x0F, 0x0E, 0x0B, 0x0A, 0x4F},
    {0x02, 0x03, 0x0E, 0x0F, 0x80},
    {0x0E, 0x0F, 0x0A, 0x0B, 0x1F},
    {0x03, 0x0F, 0x0E, 0x04, 0x90},
    {0x03, 0x0F, 0x02, 0x04, 0x30},
    {0x1F, 0x1E, 0x1A, 0x1C, 0x90},
    {0x1F, 0x1E, 0x1A, 0x13, 0x70},
    {0x1F, 0x1E, 0x1A, 0x1B, 0x30},
    {0x1E, 0x1F, 0x1B, 0x17, 0x70},
    {0x1A, 0x1F, 0x1E, 0x1B, 0x90},
    {0x9F, 0x9E, 0x9A, 0x9B, 0x70},
    {0x5E, 0x5F, 0x5A, 0x5B, 0x40},
    {0x8F, 0x8E, 0x8A, 0x8B, 0x70},
    {0xF0, 0xF1, 0xF4, 0xF2, 0x70},
}};

constexpr uint8_t kMonoHighlight = 0x0E;
// On a monochrome display a reference is underlined, the selected one reversed.
constexpr uint8_t kMonoReference = 0x01;
constexpr uint8_t kMonoSelected = 0x70;

// The colours a reference may take, in the order they are tried: light ones for dark backgrounds
// (light cyan, light magenta, yellow, light green, light red, white), dark ones for light
// backgrounds (black, blue, magenta, red, green, cyan).
constexpr std::array<uint8_t, 6> kLightColours{0x0B, 0x0D, 0x0E, 0x0A, 0x0C, 0x0F};
constexpr std::array<uint8_t, 6> kDarkColours{0x00, 0x01, 0x05, 0x04, 0x02, 0x03};
// Backgrounds that dark text reads on: cyan, magenta, brown, light grey, and the bright ones but
// dark grey.
constexpr std::array<uint8_t, 11> kLightBackgrounds{0x3, 0x5, 0x6, 0x7, 0x9, 0xA, 0xB, 0xC, 0xD, 0xE, 0xF};

constexpr uint8_t Hue(uint8_t colour) { return colour & 7; }

ColourScheme OwnScheme() {
  using document::HeaderByte;
  namespace o = document::offset;
  return {HeaderByte(o::ownSchemeText), HeaderByte(o::ownSchemeBold), HeaderByte(o::ownSchemeItalic),
          HeaderByte(o::ownSchemeUnderline), HeaderByte(o::ownSchemeStatusBar)};
}

}  // namespace

uint8_t ReferenceAttr(const ColourScheme& scheme) {
  const uint8_t background = scheme.text >> 4;
  const bool light = std::ranges::find(kLightBackgrounds, background) != kLightBackgrounds.end();
  const std::array<uint8_t, 6>& colours = light ? kDarkColours : kLightColours;
  const std::array<uint8_t, 4> taken{scheme.text, scheme.bold, scheme.italic, scheme.underline};
  const auto free = [&](uint8_t colour) {
    return Hue(colour) != Hue(background) && std::ranges::none_of(taken, [&](uint8_t attr) { return Hue(attr) == Hue(colour); });
  };
  const auto* colour = std::ranges::find_if(colours, free);
  if (colour == colours.end()) colour = std::ranges::find_if(colours, [&](uint8_t c) { return Hue(c) != Hue(background); });
  return static_cast<uint8_t>(background << 4 | *colour);
}

uint8_t SelectedAttr(uint8_t referenceAttr) { return static_cast<uint8_t>(referenceAttr << 4 | referenceAttr >> 4); }

void SelectScheme(int n) {
  state.scheme = n == 1 ? OwnScheme() : kSchemes[n];
  const bool colour = screen::IsColourDisplay();
  if (n == 0 && !colour) {
    state.scheme.italic = kMonoHighlight;
    state.scheme.underline = kMonoHighlight;
  }
  state.referenceAttr = colour ? ReferenceAttr(state.scheme) : kMonoReference;
  state.selectedAttr = colour ? SelectedAttr(state.referenceAttr) : kMonoSelected;
}

void DeriveMessageAttr() {
  if (!screen::IsColourDisplay()) {
    state.messageAttr = 0x0F;
    return;
  }
  const uint8_t n = document::HeaderByte(document::offset::schemeNumber);
  state.messageAttr = (n == 4 || n == 7) ? 0x0F : 0x1F;
}

}  // namespace schemes
