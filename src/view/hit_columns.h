// Where the characters of a line's plain text show on the page, and the sideways offset that
// brings found characters into view.
#pragma once

#include <array>
#include <cstdint>

#include "document/decode.h"

namespace hit_columns {

// The document column (margin included) of each plain-text character, laid out as the page shows
// the line: a text line hides its prefix and its page-break characters; 0 for those.
using Columns = std::array<int, 255>;
Columns ShownColumns(const decode::PlainLine& plain);

// The first and last document column of the `length` characters from `position` (from 1) that the
// page shows; false when it shows none of them.
bool FoundSpan(const Columns& columns, int position, int length, int& first, int& last);

// Whether the sideways offset s shows document column col: s = 0 shows columns 1 to 80, s > 0
// shows column s + c on screen column c from 2 ("«" stands in column 1).
bool ColumnShown(int col, int s, int lastScreenColumn);

// The sideways offset that shows the span from document column first to last of the line: the
// current one when it does, else no offset when the span fits the unscrolled view, else the span
// with some context beside it.
int OffsetShowing(const decode::PlainLine& plain, const Columns& columns, int first, int last);

// The character a plain-text character shows as on screen.
uint8_t ShownAs(char ch);

}  // namespace hit_columns
