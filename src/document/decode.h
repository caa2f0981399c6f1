// The line decoders: a line of the document as plain text, or as the 80 cells of one screen row.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "platform/pc/bios.h"

namespace decode {

struct PlainLine {
  std::array<char, 255> chars;
  uint8_t length = 0;
  bool cellLine = false;
  std::string_view text() const { return {chars.data(), length}; }
};

// Plain text of line n (empty above lineCount), at most 255 characters, without margin; markup
// codes kept only with keepMarkup. Never reads outside the two blocks.
void DecodePlainLine(int n, bool keepMarkup, PlainLine& out);

// How a row shows its line: the attributes that the markup codes switch between, that of a marked
// line, and the columns hidden on the left.
struct RowLook {
  uint8_t text;
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint8_t marked;
  uint8_t sideOffset;
};
// A row as two-byte cells (character, attribute).
using RowCells = std::array<uint8_t, bios::kColumns * 2>;

// The 80 cells of line n's row, the whole line in look.marked when `marked`; blanks for a line
// outside the document.
void DecodeRow(int n, const RowLook& look, bool marked, RowCells& cells);

}  // namespace decode
