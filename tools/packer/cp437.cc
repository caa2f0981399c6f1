// Source characters to code page 437 through the platform's glyph table, and the UTF-8 reader.
#include "packer/cp437.h"

#include <array>

#include "platform/cp437.h"

namespace packer::cp437 {

// Byte 0 is answered here and never looked up in the platform's table.
char32_t UnicodeOf(uint8_t b) { return b == 0 ? 0 : ::cp437::ToUnicode(b); }

std::optional<uint8_t> ByteOf(char32_t c) {
  if (c == '\t' || (c >= 0x20 && c < 0x7F)) return uint8_t(c);
  // The rest of ASCII, such as newline or 7Fh, is refused before the table is asked.
  if (c < 0x80) return std::nullopt;
  const int code = ::cp437::FromUnicode(c);
  if (code < 0) return std::nullopt;
  return uint8_t(code);
}

namespace {

struct Folding {
  char32_t c;
  std::string_view form;
};

constexpr std::array<Folding, 7> kFoldings{{
    {U'\u2018', "'"},    // left single quotation mark
    {U'\u2019', "'"},    // right single quotation mark, the apostrophe
    {U'\u201C', "\""},   // left double quotation mark
    {U'\u201D', "\""},   // right double quotation mark
    {U'\u2013', "-"},    // en dash
    {U'\u2014', "--"},   // em dash
    {U'\u2026', "..."},  // horizontal ellipsis
}};

}  // namespace

std::string_view NearestForm(char32_t c) {
  for (const Folding& folding : kFoldings) {
    if (folding.c == c) return folding.form;
  }
  return {};
}

std::optional<char32_t> NextChar(std::string_view text, std::size_t& pos) {
  // Past the end this gives 0, which is no continuation byte, so a cut sequence fails in the loop
  // below.
  const auto byte = [&](std::size_t i) { return i < text.size() ? uint8_t(text[i]) : 0; };
  const uint8_t lead = byte(pos);
  int extra = 0;
  char32_t c = 0;
  // The smallest character that needs this length: C0 AF gives 2Fh, below 80h, and is refused as
  // overlong.
  char32_t least = 0;
  if (lead < 0x80) {
    c = lead;
  } else if ((lead & 0xE0) == 0xC0) {
    extra = 1, c = lead & 0x1F, least = 0x80;
  } else if ((lead & 0xF0) == 0xE0) {
    extra = 2, c = lead & 0x0F, least = 0x800;
  } else if ((lead & 0xF8) == 0xF0) {
    extra = 3, c = lead & 0x07, least = 0x10000;
  } else {
    return std::nullopt;
  }
  // Tells the end of the text from a real zero byte.
  if (pos >= text.size()) return std::nullopt;
  for (int i = 1; i <= extra; ++i) {
    const uint8_t next = byte(pos + i);
    if ((next & 0xC0) != 0x80) return std::nullopt;
    c = c << 6 | (next & 0x3F);
  }
  if (c < least || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return std::nullopt;
  // The only change to pos, so each refusal leaves it alone.
  pos += 1 + extra;
  return c;
}

}  // namespace packer::cp437
