// The hits of a text marked on every row the page draws: each in the found attribute, the current
// one in an attribute of its own. A command fills the marks; the page reads them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "document/decode.h"
#include "view/schemes.h"

namespace hit_marks {

struct HitMarks {
  std::string key;       // the upper-cased text whose hits are marked; empty: no marks
  int firstLine = 0;     // only the hits on these lines are marked
  int lastLine = 0;
  int currentLine = 0;   // the line of the current hit; 0: no hit is current
  int currentPosition = 0;  // where the current hit starts in its line's plain text, from 1
  uint8_t foundAttr = 0;
};
extern HitMarks marks;

void InitHitMarks();  // no marks

// Where the next hit of key starts in the upper-cased text, at or after `from`; npos when there is
// none. Hits do not overlap: the one after a hit starts behind it.
std::size_t NextHit(std::string_view upperText, std::string_view key, std::size_t from);

// The attribute of the current hit in the scheme: the found attribute's foreground on a background
// that neither the scheme's text attributes nor the found attribute has; on a monochrome display
// reversed and bright, or another look that none of them has.
uint8_t CurrentHitAttr(const schemes::ColourScheme& scheme, uint8_t foundAttr, bool colour);

// Rewrites the attribute of the cells of line n's row that show hits. No marks, or a line outside
// them, leaves the row as it is.
void MarkHits(int n, decode::RowCells& cells);

}  // namespace hit_marks
