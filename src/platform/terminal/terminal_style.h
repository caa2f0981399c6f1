// How a terminal shows a PC text attribute: in 16 or 8 colours, or read as a monochrome adapter reads it.
#pragma once

#include <cstdint>

namespace platform::terminal {

// The colours the terminal offers.
enum class Palette { kSixteen, kEight, kNone };
Palette PaletteFor(int colours);  // of a terminal that has this many colours

// The look of a cell. Colours are ANSI colour numbers 0-15; -1 (the monochrome reading) is the
// terminal's own foreground or background.
struct CellStyle {
  int fg;
  int bg;
  bool bold;
  bool blink;
  bool reverse;
  bool underline;
  bool invisible;  // the character is not shown, only its background
  bool operator==(const CellStyle&) const = default;
};

// The terminal's own colours without attributes.
inline constexpr CellStyle kTerminalsOwn{-1, -1, false, false, false, false, false};

// The style of an attribute. With brightBackgrounds bit 7 is the background's intensity, else it
// makes the character blink. Without colours, or for mode 7 (monochrome), the attribute is read as
// a monochrome adapter does: 07h normal, 0Fh bold, 70h reverse, x1h on black underlined, 00h
// invisible; any other shows reversed when its background is lighter than its foreground, and
// bold when its foreground is bright. On 8 colours a bright foreground is bold and a bright
// background its dark form; a foreground that would then be its background's colour is light grey
// (black on light grey). Text that the adapter shows never vanishes.
CellStyle ReadAttribute(uint8_t attr, Palette palette, bool brightBackgrounds, bool monochrome);

}  // namespace platform::terminal
