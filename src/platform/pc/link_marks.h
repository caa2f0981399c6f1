// Links on the screen: the cells that show a link to an address outside the document, for the
// display back end. A mark holds while its cells show what they showed when it was made (a pop-up
// over them hides it, their coming back shows it again); the console's scrolls carry it along.
#pragma once

#include <span>
#include <string_view>

#include "platform/backend.h"

namespace platform::link_marks {

inline constexpr int kMaxMarks = 128;

void Init();  // no marks
// The cells from (column, row) (from 0 of the shown text memory), `count` of them in the row,
// show a link to the address, which stays where it is for the run. Marks on the same cells before
// go; with kMaxMarks marks held, those that no longer hold go first, and the oldest when all do.
void Mark(int row, int column, int count, std::string_view address);
// Rows top..bottom moved by `lines` (up when positive): the marks on them move too, those moved out
// of the rows go.
void FollowScroll(int top, int bottom, int lines);
// The marks that hold on the first `rows` rows of the cells.
std::span<const backend::LinkMark> Holding(const uint8_t* cells, int rows);

}  // namespace platform::link_marks
