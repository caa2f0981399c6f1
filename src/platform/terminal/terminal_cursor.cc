// The terminal's cursor and scroll region, and cursor motion weighed in bytes.
#include "platform/terminal/terminal_cursor.h"

#include <algorithm>
#include <array>
#include <initializer_list>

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

// The ways along one axis: the single step repeated, the step by a number, the absolute place.
enum Way { kSteps, kStepsBy, kPlace, kWays };
using Lengths = std::array<int, kWays>;  // by way; -1 where it cannot be taken

// One axis of a move: the capabilities of each way, and the numbers they take.
struct Axis {
  output::Plain step;
  output::Param stepBy;
  output::Param place;
  int distance;
  int to;
  bool relative;  // the steps may be taken: where the cursor is is known, and they are safe
};

// The row's axis: the steps only where they never scroll nor stop at a region's edge.
Axis Vertical(int from, int to) {
  const bool down = to > from;
  return {down ? output::kCursorDown : output::kCursorUp, down ? output::kCursorDownBy : output::kCursorUpBy,
          output::kRow, std::abs(to - from), to, down ? SafeDown(from, to) : SafeUp(from, to)};
}

// The column's axis: `from` may be unknown, and then only the absolute place can be taken.
Axis Horizontal(int from, int to) {
  const bool right = to > from;
  return {right ? output::kCursorRight : output::kCursorLeft, right ? output::kCursorRightBy : output::kCursorLeftBy,
          output::kColumn, std::abs(to - from), to, from != kUnknown};
}

Lengths LengthsOf(const Axis& axis) {
  return {axis.relative && axis.distance <= kMostRepeats ? output::TimesLength(axis.step, axis.distance) : -1,
          axis.relative ? output::Length(axis.stepBy, axis.distance) : -1, output::Length(axis.place, axis.to)};
}

// The shortest way along the axis and its bytes: no way and 0 bytes when there is no move, no way
// and -1 when the terminal has none.
struct Choice {
  int way = -1;
  int length = 0;
};

Choice Choose(int from, int to, const Axis& axis) {
  if (from == to) return {};
  const Lengths lengths = LengthsOf(axis);
  const int way = output::Shortest(lengths);
  return {way, way < 0 ? -1 : lengths[way]};
}

// Adds the chosen way along the axis.
void AddAlong(Piece& piece, const Choice& choice, const Axis& axis) {
  switch (choice.way) {
    case kSteps:
      output::AddTimes(piece, axis.step, axis.distance);
      break;
    case kStepsBy:
      output::Add(piece, axis.stepBy, axis.distance);
      break;
    case kPlace:
      output::Add(piece, axis.place, axis.to);
      break;
    default:
      break;
  }
}

// The sum of the parts of a move; -1 when one of them cannot be made.
int Sum(std::initializer_list<int> parts) {
  int sum = 0;
  for (const int part : parts) {
    if (part < 0) return -1;
    sum += part;
  }
  return sum;
}

}  // namespace

void Init(int screenRows, int screenColumns) {
  rows = screenRows;
  columns = screenColumns;
  row = column = regionTop = regionBottom = kUnknown;
}

void Forget() { row = column = kUnknown; }

// The ways of a move: a cursor address, the row's move and then the column's from where the cursor
// is, or from the line's start. Each is weighed by its length; only the shortest is built.
Piece PathFrom(int fromRow, int fromColumn, int toRow, int toColumn) {
  Piece piece;
  if (toRow == fromRow && toColumn == fromColumn) return piece;
  enum { kAddress, kRelative, kFromLineStart };
  const Axis vertical = Vertical(fromRow, toRow);
  const Axis across = Horizontal(fromColumn, toColumn);
  const Axis fromLineStart = Horizontal(0, toColumn);
  const Choice rowMove = fromRow == kUnknown ? Choice{-1, -1} : Choose(fromRow, toRow, vertical);
  const Choice columnMove = Choose(fromColumn, toColumn, across);
  const Choice lineStartMove = Choose(0, toColumn, fromLineStart);
  const int carriageReturn = output::Has(output::kCarriageReturn)
                                 ? static_cast<int>(output::caps.plain[output::kCarriageReturn].size())
                                 : -1;
  const std::array<int, 3> lengths{output::CursorAddressLength(toRow, toColumn),
                                   Sum({rowMove.length, columnMove.length}),
                                   Sum({carriageReturn, rowMove.length, lineStartMove.length})};
  switch (output::Shortest(lengths)) {
    case kAddress:
      output::AddCursorAddress(piece, toRow, toColumn);
      break;
    case kRelative:
      AddAlong(piece, rowMove, vertical);
      AddAlong(piece, columnMove, across);
      break;
    case kFromLineStart:
      piece.Add(output::caps.plain[output::kCarriageReturn]);
      AddAlong(piece, rowMove, vertical);
      AddAlong(piece, lineStartMove, fromLineStart);
      break;
    default:
      break;
  }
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
