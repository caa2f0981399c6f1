// The characters that go to the terminal in the locale's character set: UTF-8, or one of the
// one-byte sets of platform/terminal/charset_tables.h (ISO-8859-x, the Windows and DOS code pages, KOI8),
// any other set as ASCII. A code page 437 character goes out as the set's own where it has one, else frames and shades as the terminal's line-drawing set (acsc, smacs,
// rmacs), else a readable ASCII stand-in ("+ - |" for frames, "#" for shades and blocks, "<" ">"
// for the guillemets).
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/terminal/charset_tables.h"

namespace platform::terminal::charset {

// UTF-8, or one byte a character: ASCII below 80h and above it the set's upper half (none: ASCII).
struct Set {
  bool utf8 = false;
  const charset_tables::UpperHalf* upper = nullptr;
  bool operator==(const Set&) const = default;
};
inline constexpr Set kUtf8{true, nullptr};
inline constexpr Set kAscii{false, nullptr};

// The set that a name of nl_langinfo(CODESET) stands for.
Set FromCodeset(std::string_view codeset);
// The set of the locale that the environment names (LC_ALL, LC_CTYPE, LANG); the program's own
// locale stays "C".
Set OfLocale();

// The glyphs for the set, on the terminal whose description output::caps holds.
void Init(Set set);
Set Current();

struct Glyph {
  std::string_view bytes;
  bool lineDrawing;  // the bytes are of the terminal's line-drawing set
};
Glyph Of(uint8_t code);
// The glyph as text on its own, without the line-drawing set: for the screen given to a program.
std::string_view TextOf(uint8_t code);

// Puts the glyph into the output, switching the line-drawing set on or off as it needs: the
// entry's enacs before the first smacs since the terminal was taken, and the sets reset first
// when they are not known.
void Put(const Glyph& glyph);
// The terminal back in its normal set: G0 as ASCII and shifted in, as its own reset leaves it.
void LeaveLineDrawing();
// After sgr0, which may have put the normal set back.
void AfterReset();
// The terminal is taken (again) from the shell: the line-drawing set is enabled anew before it is
// used.
void Taken();
// A program may have designated and shifted the terminal's sets: before anything more is written,
// G0 and G1 are reset and shifted in (with the entry's enacs) where the terminal designates sets.
void Forget();

// The code page 437 character for a typed byte of the set (128-255); -1 when it has none.
int FromTyped(uint8_t byte);

}  // namespace platform::terminal::charset
