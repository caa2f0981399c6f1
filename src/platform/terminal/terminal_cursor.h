// The terminal's screen as the output sees it: its size, where its cursor is, its scroll region,
// and the cheapest way to move the cursor.
#pragma once

#include "platform/terminal/terminal_output.h"

namespace platform::terminal::cursor {

inline constexpr int kUnknown = -1;
inline constexpr int kShortestMove = 1;  // bytes: the least that any move of the cursor takes

extern int rows;  // the terminal's size
extern int columns;
extern int row;        // where the cursor is, from 0; kUnknown when it is not known
extern int column;     // kUnknown also while a character in the last column waits to wrap
extern int regionTop;  // the scroll region, from 0; kUnknown when not known
extern int regionBottom;

// A terminal of this size whose cursor and scroll region are not known.
void Init(int screenRows, int screenColumns);
void Forget();  // the cursor's position is no longer known

// The cheapest bytes that bring the cursor from where it is to (toRow, toColumn): none when it is
// there, else CR, line feed, relative or absolute moves, or a cursor address. Never scrolls.
output::Piece Path(int toRow, int toColumn);
// The same from another place (fromRow or fromColumn may be kUnknown), as after a scroll.
output::Piece PathFrom(int fromRow, int fromColumn, int toRow, int toColumn);
void MoveTo(int toRow, int toColumn);
// Puts the path that Path gave for (toRow, toColumn), the cursor where it has not moved since.
void Follow(const output::Piece& path, int toRow, int toColumn);
// After `cells` characters written at the cursor in the row.
void Wrote(int cells);
// Writing this cell would scroll the screen: the terminal wraps at once on the region's or the
// screen's bottom row (automatic margins without xenl).
bool WouldScroll(int atRow, int atColumn);

// Sets the scroll region when it is another; the cursor's position is then not known.
void SetRegion(int top, int bottom);
void SetWholeRegion();  // even when it is believed to be set already

}  // namespace platform::terminal::cursor
