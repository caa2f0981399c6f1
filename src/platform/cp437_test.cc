// Tests of the code page 437 glyph table.
#include "platform/cp437.h"

#include <gtest/gtest.h>
#include <iconv.h>

#include <string>

namespace {

std::string Glyphs(int first, int last) {
  std::string text;
  // The counter is an int, since a uint8_t would wrap to 0 after FFh and a range ending there
  // would never finish.
  for (int code = first; code <= last; ++code) text += cp437::ToUtf8(static_cast<uint8_t>(code));
  return text;
}

// The system's own converter, an independent reading of the upper half of the code page.
std::string SystemConversion(uint8_t code) {
  iconv_t converter = iconv_open("UTF-8", "IBM437");
  // A missing converter gives an empty string, which no glyph equals, so the comparison fails
  // instead of passing unnoticed.
  if (converter == reinterpret_cast<iconv_t>(-1)) return "";
  char in[1] = {static_cast<char>(code)};
  char out[8] = {};
  char* inPtr = in;
  char* outPtr = out;
  size_t inLeft = 1, outLeft = sizeof out;
  // iconv moves outPtr past the bytes it writes, so the result is what lies between out and
  // outPtr.
  iconv(converter, &inPtr, &inLeft, &outPtr, &outLeft);
  iconv_close(converter);
  return std::string(out, outPtr);
}

TEST(Cp437, ControlCodesShowThePcPictures) {
  EXPECT_EQ(cp437::ToUtf8(0), " ");
  EXPECT_EQ(Glyphs(0x01, 0x1F), "☺☻♥♦♣♠•◘○◙♂♀♪♫☼►◄↕‼¶§▬↨↑↓→←∟↔▲▼");
  EXPECT_EQ(cp437::ToUtf8(0x7F), "⌂");
}

// Stops at 7Eh because 7Fh shows the house, not its ASCII control character.
TEST(Cp437, PrintableAsciiIsItself) {
  std::string ascii;
  for (int code = 0x20; code <= 0x7E; ++code) ascii += static_cast<char>(code);
  EXPECT_EQ(Glyphs(0x20, 0x7E), ascii);
}

TEST(Cp437, UpperHalfAgreesWithTheSystemConverter) {
  // Probes one code first: the ASSERT ends the test here, so a missing converter gives one clear
  // message and not 128 mismatches.
  ASSERT_EQ(SystemConversion(0x81), "ü") << "the system has no IBM437 converter";
  for (int code = 0x80; code <= 0xFF; ++code) {
    EXPECT_EQ(cp437::ToUtf8(static_cast<uint8_t>(code)), SystemConversion(static_cast<uint8_t>(code)))
        << "code " << std::hex << code;
  }
  EXPECT_EQ(Glyphs(0xC9, 0xCD), "╔╩╦╠═");
  EXPECT_EQ(Glyphs(0xAE, 0xB2), "«»░▒▓");
}

TEST(Cp437, UnicodeGlyphIsTheUtf8Glyph) {
  for (int code = 0; code < 256; ++code) {
    const char32_t glyph = cp437::ToUnicode(static_cast<uint8_t>(code));
    const std::string_view utf8 = cp437::ToUtf8(static_cast<uint8_t>(code));
    char32_t decoded = static_cast<uint8_t>(utf8[0]);
    // Decoded by hand: é is C3 A9, so 03h << 6 | 29h = E9h. Masking with 3Fh also drops the sign
    // bits of a signed char.
    if (utf8.size() == 2) decoded = (decoded & 0x1F) << 6 | (utf8[1] & 0x3F);
    // For ░, E2 96 91 gives 2000h | 580h | 11h = 2591h.
    if (utf8.size() == 3) decoded = (decoded & 0x0F) << 12 | (utf8[1] & 0x3F) << 6 | (utf8[2] & 0x3F);
    EXPECT_EQ(glyph, decoded) << "code " << code;
  }
}

TEST(Cp437, EveryGlyphLeadsBackToItsCode) {
  // Starts at 1: code 0 shows the same blank as 20h, so its glyph cannot lead back to it.
  for (int code = 1; code < 256; ++code) {
    EXPECT_EQ(cp437::FromUnicode(cp437::ToUnicode(static_cast<uint8_t>(code))), code) << "code " << code;
  }
}

// Glyphs are looked up, not control codes: § gives 15h, while a line feed gives -1 although code
// 0Ah has a picture.
TEST(Cp437, FromUnicodeTakesLookalikesAndRefusesTheRest) {
  const struct {
    char32_t c;
    int code;
  } cases[] = {
      {U'é', 0x82}, {U'§', 0x15}, {U'β', 0xE1}, {U'μ', 0xE6}, {U'Ω', 0xEA}, {U'\u2126', 0xEA},
      {U'€', -1},   {U'\n', -1},  {U'😀', -1},  {0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(cp437::FromUnicode(c.c), c.code) << "U+" << std::hex << unsigned(c.c);
}

}  // namespace
