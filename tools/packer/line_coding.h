// Phrase coding of one text line: which bytes phrases may cover, and the shortest coding of a line
// for a given phrase table.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "packer/packer.h"

namespace packer::coding {

// Whether byte b may stand inside a phrase: printable ASCII (20h to 7Eh) but not the page-break
// character, so that an expanded phrase never differs from the bytes it replaced, whichever
// decoder reads it.
bool PhraseChar(uint8_t b, uint8_t pageBreak);

// The first byte of a text line that phrase coding may touch: the "-C-" of a screen-only line and
// the tag of a program line up to its "]" stay plain, since both are recognised by raw bytes.
std::size_t CodableStart(std::string_view line);

// The phrases of a table usable in one document, found by their first byte.
struct Matcher {
  const PhraseTableBytes* table = nullptr;
  std::array<std::vector<uint8_t>, 256> byFirst{};  // entry numbers 0..127
};

Matcher MakeMatcher(const PhraseTableBytes& table, uint8_t pageBreak);

// The shortest coding of a text line's bytes (a line that is neither literal nor a cell line):
// an exact shortest-path parse over the line, each step one plain byte or one phrase code. Lines
// are at most 255 bytes, as Parse guarantees.
std::string EncodeLine(std::string_view line, const Matcher& matcher);

}  // namespace packer::coding
