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
// codes kept only with keepMarkup, and then every link's text followed by " <ADDRESS>". Never
// reads outside the two blocks.
void DecodePlainLine(int n, bool keepMarkup, PlainLine& out);

// How a row shows its line: the attributes that the markup codes switch between, that of a marked
// line, and the columns hidden on the left.
// The references of the line are painted in `reference`, the selected one (an index of the
// reference table, -1 for none) in `selected`.
struct RowLook {
  uint8_t text;
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint8_t marked;
  uint8_t sideOffset;
  uint8_t reference{};
  uint8_t selected{};
  int selectedReference = -1;
};
// A row as two-byte cells (character, attribute).
using RowCells = std::array<uint8_t, bios::kColumns * 2>;

// Where the references of a row show: each one's index in the reference table and the screen
// columns (1 to 80) of its text that the row shows.
struct ShownReference {
  int index;
  uint8_t firstCol;
  uint8_t lastCol;
};
struct RowReferences {
  std::array<ShownReference, bios::kColumns> items;
  int count = 0;
};

// The 80 cells of line n's row, the whole line in look.marked when `marked` (but for its selected
// reference); blanks for a line outside the document. The markers of the row keep their cells.
// With `shown`, where the line's references show on the row.
void DecodeRow(int n, const RowLook& look, bool marked, RowCells& cells, RowReferences* shown = nullptr);

}  // namespace decode
