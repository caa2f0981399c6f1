// Code page 437, the character set of the PC's text screen, as the Unicode glyphs a terminal shows.
#pragma once

#include <cstdint>
#include <string_view>

namespace cp437 {

// The glyph of a character code as UTF-8: code 0 is a blank, 01h-1Fh and 7Fh are the PC's
// pictures (smileys, card suits, arrows, the house), 20h-7Eh ASCII, 80h-FFh the accented letters,
// box drawing, shades and symbols. Never empty.
std::string_view ToUtf8(uint8_t code);
// The same glyph as its Unicode character.
char32_t ToUnicode(uint8_t code);
// The code whose glyph is the Unicode character c (also Greek beta, mu and the ohm sign for the
// glyphs they look like); -1 when code page 437 has no such glyph. Never gives 0.
int FromUnicode(char32_t c);

}  // namespace cp437
