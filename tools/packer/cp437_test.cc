/*
 * Checks the mapping between code page 437 bytes and Unicode characters in both directions, and
 * the reader of UTF-8 characters. One test takes every byte from 1 up to its character and back;
 * the others go through tables of chosen characters and byte strings, accepted and refused. The
 * tests share no state.
 */
#include "packer/cp437.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace packer::cp437 {
namespace {

TEST(Cp437, EveryByteFromOneUpHasOneSourceCharacterThatMapsBack) {
  // The counter is an int because a uint8_t would wrap after 255 and never end the loop.
  for (int b = 1; b < 256; ++b) {
    const char32_t c = UnicodeOf(uint8_t(b));
    ASSERT_NE(c, 0u) << b;
    EXPECT_EQ(ByteOf(c), uint8_t(b)) << std::hex << b;
  }
}

TEST(Cp437, KnownGlyphsAndLetters) {
  struct Case {
    char32_t c;
    uint8_t b;
  };
  // Several characters may share one byte, as ß and β do with E1h, so only the way from byte to
  // character and back is exact.
  const Case cases[] = {{U'☺', 0x01}, {U'♪', 0x0D}, {U'►', 0x10}, {U'←', 0x1B}, {U'▼', 0x1F}, {U'⌂', 0x7F},
                        {U'Ç', 0x80}, {U'é', 0x82}, {U'£', 0x9C}, {U'«', 0xAE}, {U'»', 0xAF}, {U'░', 0xB0},
                        {U'│', 0xB3}, {U'╬', 0xCE}, {U'█', 0xDB}, {U'ß', 0xE1}, {U'β', 0xE1}, {U'µ', 0xE6},
                        {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'Ω', 0xEA}, {U'°', 0xF8}, {U'■', 0xFE}, {U'\u00A0', 0xFF},
                        {U'A', 'A'}, {U'~', '~'}, {U'\t', 0x09}};
  for (const Case& c : cases) EXPECT_EQ(ByteOf(c.c), c.b) << uint32_t(c.c);
}

TEST(Cp437, ControlCharactersOtherThanTabAndForeignCharactersHaveNoForm) {
  for (char32_t c : {U'\0', U'\x01', U'\n', U'\r', U'\x1B', U'\x7F', U'€', U'ő', U'—', U'😀'}) {
    EXPECT_FALSE(ByteOf(c)) << uint32_t(c);
  }
}

TEST(Cp437, NextCharReadsWellFormedUtf8AndRefusesTheRest) {
  struct Case {
    std::string_view bytes;
    char32_t c;  // 0: refused
    std::size_t length;
  };
  // Refused are a cut sequence, a lone continuation byte, overlong forms, a surrogate (ED A0 80 is
  // D800h), a value past 10FFFFh (F4 90 80 80 is 110000h) and FFh, which starts nothing.
  const Case cases[] = {
      {"A", U'A', 1},           {"\xC3\xA9", U'é', 2},   {"\xE2\x95\x90", U'═', 3}, {"\xF0\x9F\x98\x80", U'😀', 4},
      {"\xC3", 0, 0},           {"\xA9", 0, 0},          {"\xC0\xAF", 0, 0},        {"\xE0\x80\xAF", 0, 0},
      {"\xED\xA0\x80", 0, 0},   {"\xF4\x90\x80\x80", 0, 0}, {"\xE2\x95", 0, 0},     {"\xFF", 0, 0},
  };
  for (const Case& c : cases) {
    std::size_t pos = 0;
    const auto got = NextChar(c.bytes, pos);
    if (c.c == 0) {
      EXPECT_FALSE(got) << c.bytes;
      EXPECT_EQ(pos, 0u);
    } else {
      EXPECT_EQ(got, c.c) << c.bytes;
      EXPECT_EQ(pos, c.length);
    }
  }
}

}  // namespace
}  // namespace packer::cp437
