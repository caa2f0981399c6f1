// The terminal's cursor and scroll region, and cursor motion weighed in bytes.
#include "platform/terminal_cursor.h"

#include <algorithm>

namespace platform::terminal::cursor {

int rows = 0;
int columns = 0;
int row = kUnknown;
int column = kUnknown;
int regionTop = kUnknown;
int regionBottom = kUnknown;

namespace {

using output::Piece;

constexpr int kMostRepeats = 4;  // beyond this a move with a number is always shorter

// A line feed (or cud1) from `from` to `to` crosses no scroll region bottom: it never scrolls nor
// stops short.
bool SafeDown(int from, int to) { return regionBottom != kUnknown && !(from <= regionBottom && regionBottom < to); }
bool SafeUp(int from, int to) { return regionTop != kUnknown && !(to < regionTop && regionTop <= from); }

// From one row to another in the same column, or false when the terminal cannot.
bool AddVertical(Piece& piece, int from, int to) {
  if (from == to) return true;
  const int distance = std::abs(to - from);
  const bool down = to > from;
  const bool safe = down ? SafeDown(from, to) : SafeUp(from, to);
  const output::Plain single = down ? output::kCursorDown : output::kCursorUp;
  const output::Param by = down ? output::kCursorDownBy : output::kCursorUpBy;
  return output::AddShortest(
             piece, [&](Piece& p) { return safe && distance <= kMostRepeats && output::AddTimes(p, single, distance); },
             [&](Piece& p) { return safe && output::Add(p, by, distance); },
             [&](Piece& p) { return output::Add(p, output::kRow, to); }) >= 0;
}

// From one column to another in the same row (from may be unknown), or false when the terminal cannot.
bool AddHorizontal(Piece& piece, int from, int to) {
  if (from == to) return true;
  const bool known = from != kUnknown;
  const int distance = std::abs(to - from);
  const bool right = to > from;
  const output::Plain single = right ? output::kCursorRight : output::kCursorLeft;
  const output::Param by = right ? output::kCursorRightBy : output::kCursorLeftBy;
  return output::AddShortest(
             piece,
             [&](Piece& p) { return known && distance <= kMostRepeats && output::AddTimes(p, single, distance); },
             [&](Piece& p) { return known && output::Add(p, by, distance); },
             [&](Piece& p) { return output::Add(p, output::kColumn, to); }) >= 0;
}

// The row's move first (found once for both ways that use it), then the column's from where the
// cursor is or from the line's start.
bool AddRelative(Piece& piece, const Piece& vertical, int fromColumn, int toColumn) {
  piece.Add(vertical.View());
  return AddHorizontal(piece, fromColumn, toColumn);
}

bool AddFromLineStart(Piece& piece, const Piece& vertical, int toColumn) {
  if (!output::Has(output::kCarriageReturn)) return false;
  piece.Add(output::caps.plain[output::kCarriageReturn]);
  piece.Add(vertical.View());
  return AddHorizontal(piece, 0, toColumn);
}

}  // namespace

void Init(int screenRows, int screenColumns) {
  rows = screenRows;
  columns = screenColumns;
  row = column = regionTop = regionBottom = kUnknown;
}

void Forget() { row = column = kUnknown; }

Piece PathFrom(int fromRow, int fromColumn, int toRow, int toColumn) {
  Piece piece;
  if (toRow == fromRow && toColumn == fromColumn) return piece;
  Piece vertical;
  const bool relative = fromRow != kUnknown && AddVertical(vertical, fromRow, toRow);
  output::AddShortest(
      piece, [&](Piece& p) { return output::AddCursorAddress(p, toRow, toColumn); },
      [&](Piece& p) { return relative && AddRelative(p, vertical, fromColumn, toColumn); },
      [&](Piece& p) { return relative && AddFromLineStart(p, vertical, toColumn); });
  return piece;
}

Piece Path(int toRow, int toColumn) { return PathFrom(row, column, toRow, toColumn); }

void MoveTo(int toRow, int toColumn) { Follow(Path(toRow, toColumn), toRow, toColumn); }

void Follow(const output::Piece& path, int toRow, int toColumn) {
  output::Put(path.View());
  row = toRow;
  column = toColumn;
}

void Wrote(int cells) {
  if (column == kUnknown) return;
  column += cells;
  if (column < columns) return;
  if (!output::caps.autoMargins) {
    column = columns - 1;
  } else if (output::caps.lateWrap) {
    column = kUnknown;
  } else {
    Forget();
  }
}

bool WouldScroll(int atRow, int atColumn) {
  const bool wrapsAtOnce = output::caps.autoMargins && !output::caps.lateWrap;
  return wrapsAtOnce && atColumn == columns - 1 && (atRow == rows - 1 || atRow == regionBottom);
}

void SetRegion(int top, int bottom) {
  if (top == regionTop && bottom == regionBottom) return;
  output::PutScrollRegion(top, bottom, top == 0 && bottom == rows - 1);
  regionTop = top;
  regionBottom = bottom;
  Forget();
}

void SetWholeRegion() {
  regionTop = regionBottom = kUnknown;
  if (output::caps.scrollRegion.empty()) {
    regionTop = 0;  // a terminal without scroll regions always scrolls the whole screen
    regionBottom = rows - 1;
  } else {
    SetRegion(0, rows - 1);
  }
}

}  // namespace platform::terminal::cursor
