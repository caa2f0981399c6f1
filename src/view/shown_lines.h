// Which lines the text window shows: every line of the document from topLine, or, under a filter,
// only the lines the filter kept, from the first of them at or after topLine. A command fills the
// filter; the page and the status rows read it.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace shown_lines {

struct ShownLines {
  bool filtered = false;
  std::vector<uint16_t> lines;  // under a filter: the lines shown, in document order, at least one
  std::string positionText;     // under a filter: what the bottom row shows in place of the position
};
extern ShownLines state;

void InitShownLines();  // every line shown

// Under a filter: the index in lines of the line on the top text row, the first line at or after
// topLine, but no further than the index that puts the last line on the last text row.
int TopIndex();
int LastTopIndex();
// The line that text row r (2 to the row above the bottom row) shows; 0 for a row below the end.
int LineOnRow(int r);

}  // namespace shown_lines
