// Code page 437, the PC's text character set: UTF-8 source characters to their one-byte form.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace packer::cp437 {

// The Unicode character that byte b shows as on the PC's text screen (byte 0 shows a blank and has
// no source form: it is 0 here).
char32_t UnicodeOf(uint8_t b);

// The byte for Unicode character c, if code page 437 has it. ASCII maps to itself, except the
// control characters: only TAB (09h) has a form; the glyphs of bytes 01h to 1Fh and 7Fh are
// written as their pictures (U+263A for 01h, U+2302 for 7Fh, ...).
std::optional<uint8_t> ByteOf(char32_t c);

// The nearest form in code page 437 of a character that it lacks and that authors' text often
// holds: the typographic quotes as ' and ", the en dash as -, the em dash as --, the ellipsis as
// ...; empty for any other character.
std::string_view NearestForm(char32_t c);

// Reads one UTF-8 character at text[pos] and advances pos past it; nullopt (pos unchanged) when
// the bytes there are not well-formed UTF-8.
std::optional<char32_t> NextChar(std::string_view text, std::size_t& pos);

}  // namespace packer::cp437
