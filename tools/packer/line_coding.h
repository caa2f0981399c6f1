// Phrase coding of one text line: which bytes phrases may cover, and the shortest coding of a line
// for a given phrase table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "packer/packer.h"

namespace packer::coding {

inline constexpr int kUncodable = 1 << 20;  // the cost of a coding that does not exist

// Whether byte b may stand inside a phrase: any character from 20h up but the page-break character,
// so that an expanded phrase never differs from the bytes it replaced, whichever decoder reads it
// (markup, TAB, form feed and the page-break character mean something else as plain bytes).
// Characters 7Fh to FEh are welcome: inside a phrase they are characters, while in a coded line
// they could not stand plainly.
bool PhraseChar(uint8_t b, uint8_t pageBreak);

// Whether byte b stands for a phrase in a coded line (7Fh to FEh).
bool IsPhraseCode(uint8_t b);

// The first byte of a text line that phrase coding may touch: the "-C-" of a screen-only line and
// the tag of a program line up to its "]" stay plain, since both are recognised by raw bytes.
std::size_t CodableStart(std::string_view line);

// Whether phrase coding can keep that plain start as it is: it holds no byte 7Fh to FEh.
bool PlainStartKept(std::string_view line);

// The phrases of a table usable in one document, found by their first byte.
struct Matcher {
  const PhraseTableBytes* table = nullptr;
  std::array<std::vector<uint8_t>, 256> byFirst{};  // entry numbers 0..127
};

Matcher MakeMatcher(const PhraseTableBytes& table, uint8_t pageBreak);

// The shortest coding of a text line's bytes (a line that is neither literal nor a cell line):
// an exact shortest-path parse over the line, each step one plain byte or one phrase code, every
// byte 7Fh to FEh inside a phrase. Nothing when the phrases cannot carry those bytes, or when the
// plain start holds one: the line must then be stored as a literal line. Lines are at most 255 bytes, as Parse guarantees.
// No phrase reaches across a cut (a byte where a reference's text begins or ends), so that the
// viewer finds every cut between two codes.
std::optional<std::string> EncodeLine(std::string_view line, const Matcher& matcher, std::span<const std::size_t> cuts = {});

}  // namespace packer::coding
