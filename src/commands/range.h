// The part of the document that printing and sending to a file put out, and the text of each of
// its lines.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "document/decode.h"

namespace range {

// Lines firstLine to lastLine, both included, counted from 1; empty when firstLine > lastLine.
struct OutputRange {
  uint16_t firstLine;
  uint16_t lastLine;
};

// One line as it goes out: the margin's blanks, then the line's plain text with its markup codes,
// at most 255 characters.
struct OutputLine {
  std::array<char, 255> chars;
  uint8_t length = 0;
  std::string_view text() const { return {chars.data(), length}; }
};

// Asks for the whole document, the section, the screen or the marked block; nothing when the
// reader cancelled, or chose a block when none is marked. Fixes a block that is still growing,
// whatever the answer. Ends with the status rows redrawn.
std::optional<OutputRange> ChooseOutputRange();
// The plain text of line n as output puts it out, its markup codes kept, without the margin; false
// when the line is left out (a screen-only line).
bool DecodeOutputText(int n, decode::PlainLine& plain);
// The output line of line n; false when the line is left out.
bool MakeOutputLine(int n, OutputLine& line);

}  // namespace range
