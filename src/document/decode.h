// The line decoders: a line of the document as plain text, or painted onto one row of the screen.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace document {

struct PlainLine {
  std::array<char, 255> chars;
  uint8_t length = 0;
  bool cellLine = false;
  std::string_view text() const { return {chars.data(), length}; }
};

// Plain text of line n (empty above lineCount), at most 255 characters, without margin; markup
// codes kept only with keepMarkup. Never reads outside the two blocks.
void DecodePlainLine(int n, bool keepMarkup, PlainLine& out);

// Paints all 80 cells of row r with line n. Never moves the cursor.
void DrawLine(int n, int r);
// DrawLine for every text row, rows 2 to screenRows - 1, from topLine.
void DrawPage();

}  // namespace document
