// The code page 437 glyph table and its UTF-8 and reverse forms.
#include "platform/cp437.h"

#include <array>
#include <utility>

namespace cp437 {

namespace {

// The Unicode glyph of every code, 16 to a row.
constexpr std::array<char16_t, 256> kGlyphs{
    0x0020, 0x263A, 0x263B, 0x2665, 0x2666, 0x2663, 0x2660, 0x2022,  // 00h: blank, smileys, suits
    0x25D8, 0x25CB, 0x25D9, 0x2642, 0x2640, 0x266A, 0x266B, 0x263C,
    0x25BA, 0x25C4, 0x2195, 0x203C, 0x00B6, 0x00A7, 0x25AC, 0x21A8,  // 10h: arrows, pilcrow
    0x2191, 0x2193, 0x2192, 0x2190, 0x221F, 0x2194, 0x25B2, 0x25BC,
    ' ', '!', '"', '#', '$', '%', '&', '\'', '(', ')', '*', '+', ',', '-', '.', '/',  // 20h: ASCII
    '0', '1', '2', '3', '4', '5', '6', '7', '8', '9', ':', ';', '<', '=', '>', '?',
    '@', 'A', 'B', 'C', 'D', 'E', 'F', 'G', 'H', 'I', 'J', 'K', 'L', 'M', 'N', 'O',
    'P', 'Q', 'R', 'S', 'T', 'U', 'V', 'W', 'X', 'Y', 'Z', '[', '\\', ']', '^', '_',
    '`', 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 'i', 'j', 'k', 'l', 'm', 'n', 'o',
    'p', 'q', 'r', 's', 't', 'u', 'v', 'w', 'x', 'y', 'z', '{', '|', '}', '~', 0x2302,  // 7Fh house
    0x00C7, 0x00FC, 0x00E9, 0x00E2, 0x00E4, 0x00E0, 0x00E5, 0x00E7,  // 80h: accented letters
    0x00EA, 0x00EB, 0x00E8, 0x00EF, 0x00EE, 0x00EC, 0x00C4, 0x00C5,
    0x00C9, 0x00E6, 0x00C6, 0x00F4, 0x00F6, 0x00F2, 0x00FB, 0x00F9,  // 90h: letters, currency
    0x00FF, 0x00D6, 0x00DC, 0x00A2, 0x00A3, 0x00A5, 0x20A7, 0x0192,
    0x00E1, 0x00ED, 0x00F3, 0x00FA, 0x00F1, 0x00D1, 0x00AA, 0x00BA,  // A0h: letters, « »
    0x00BF, 0x2310, 0x00AC, 0x00BD, 0x00BC, 0x00A1, 0x00AB, 0x00BB,
    0x2591, 0x2592, 0x2593, 0x2502, 0x2524, 0x2561, 0x2562, 0x2556,  // B0h: shades, box drawing
    0x2555, 0x2563, 0x2551, 0x2557, 0x255D, 0x255C, 0x255B, 0x2510,
    0x2514, 0x2534, 0x252C, 0x251C, 0x2500, 0x253C, 0x255E, 0x255F,  // C0h: box drawing
    0x255A, 0x2554, 0x2569, 0x2566, 0x2560, 0x2550, 0x256C, 0x2567,
    0x2568, 0x2564, 0x2565, 0x2559, 0x2558, 0x2552, 0x2553, 0x256B,  // D0h: box drawing, blocks
    0x256A, 0x2518, 0x250C, 0x2588, 0x2584, 0x258C, 0x2590, 0x2580,
    0x03B1, 0x00DF, 0x0393, 0x03C0, 0x03A3, 0x03C3, 0x00B5, 0x03C4,  // E0h: Greek, mathematics
    0x03A6, 0x0398, 0x03A9, 0x03B4, 0x221E, 0x03C6, 0x03B5, 0x2229,
    0x2261, 0x00B1, 0x2265, 0x2264, 0x2320, 0x2321, 0x00F7, 0x2248,  // F0h: mathematics
    0x00B0, 0x2219, 0x00B7, 0x221A, 0x207F, 0x00B2, 0x25A0, 0x00A0,  // FFh no-break space
};

// Characters commonly typed for a glyph they look like: beta for sharp s, mu for the micro sign,
// the ohm sign for omega.
constexpr std::array<std::pair<char16_t, uint8_t>, 3> kAliases{{
    {0x03B2, 0xE1}, {0x03BC, 0xE6}, {0x2126, 0xEA}}};

// A glyph in UTF-8: at most three bytes, since every glyph lies in the Basic Multilingual Plane.
struct Utf8Glyph {
  std::array<char, 3> bytes;
  uint8_t length;
};

constexpr Utf8Glyph EncodeUtf8(char16_t c) {
  if (c < 0x80) return {{char(c), 0, 0}, 1};
  if (c < 0x800) return {{char(0xC0 | c >> 6), char(0x80 | (c & 0x3F)), 0}, 2};
  return {{char(0xE0 | c >> 12), char(0x80 | (c >> 6 & 0x3F)), char(0x80 | (c & 0x3F))}, 3};
}

constexpr std::array<Utf8Glyph, 256> EncodeAll() {
  std::array<Utf8Glyph, 256> table{};
  for (int code = 0; code < 256; ++code) table[code] = EncodeUtf8(kGlyphs[code]);
  return table;
}

constexpr std::array<Utf8Glyph, 256> kUtf8Glyphs = EncodeAll();

}  // namespace

std::string_view ToUtf8(uint8_t code) {
  const Utf8Glyph& glyph = kUtf8Glyphs[code];
  return {glyph.bytes.data(), glyph.length};
}

char32_t ToUnicode(uint8_t code) { return kGlyphs[code]; }

int FromUnicode(char32_t c) {
  for (int code = 1; code < 256; ++code) {
    if (kGlyphs[code] == c) return code;
  }
  for (auto [alias, code] : kAliases) {
    if (alias == c) return code;
  }
  return -1;
}

}  // namespace cp437
