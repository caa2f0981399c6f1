// Tests of cursor motion under an emulated terminal: every move lands where it should, never
// scrolls, and is never longer than a cursor address.
#include "platform/terminal/terminal_cursor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>

#include "platform/terminal/terminal_testing.h"

namespace {

namespace terminal = platform::terminal;
namespace cursor = terminal::cursor;
namespace output = terminal::output;
using terminal_testing::Emulator;

constexpr int kRows = 25;
constexpr int kColumns = 80;

// Every row begins with its letter, so that a scroll shows.
void LabelRows(Emulator& emulator) {
  for (int row = 0; row < kRows; ++row) {
    // The sequence gives only a row, counted from 1, so the column defaults to the first and the
    // letter lands in column 0.
    emulator.Feed("\x1b[" + std::to_string(row + 1) + "H" + std::string(1, char('A' + row)));
  }
}

bool LabelsInPlace(const Emulator& emulator) {
  for (int row = 0; row < kRows; ++row) {
    if (emulator.Cell(row, 0).chars[0] != uint32_t('A' + row)) return false;
  }
  return true;
}

// Builds the address into a Piece of its own, so nothing goes to the output being measured.
int AddressLength(int row, int column) {
  output::Piece piece;
  output::AddCursorAddress(piece, row, column);
  return piece.length;
}

class CursorOnTerminal : public ::testing::TestWithParam<const char*> {};

TEST_P(CursorOnTerminal, MovesLandWithoutScrollingAndCostNoMoreThanAnAddress) {
  ASSERT_TRUE(terminal_testing::UseTerminal(GetParam()));
  // The fixed seed repeats the same moves on each run, so a failing trial can be reproduced.
  std::mt19937 random(11);
  const auto below = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
  for (int trial = 0; trial < 1000; ++trial) {
    Emulator emulator;
    LabelRows(emulator);
    // Init forgets the region, so SetRegion below has to send it even when it equals the last
    // trial's.
    cursor::Init(kRows, kColumns);
    const bool whole = below(3) == 0;
    const int top = whole ? 0 : below(kRows);
    // The bottom is never above the top: with top 20, below(5) adds 0 to 4 and gives 20 to 24.
    const int bottom = whole ? kRows - 1 : top + below(kRows - top);
    cursor::SetRegion(top, bottom);
    const int fromRow = below(kRows);
    const bool waitingToWrap = below(4) == 0;  // a character just written in the last column
    const int fromColumn = waitingToWrap ? kColumns - 1 : 1 + below(kColumns - 1);
    cursor::MoveTo(fromRow, fromColumn);
    if (waitingToWrap) {
      output::Put("x");
      // Put does not track the cursor, so Wrote has to follow it. Where the terminal wraps late,
      // column becomes kUnknown, which rules out stepping sideways from it.
      cursor::Wrote(1);
    }
    // The set-up output must be gone before the move, because the length check below counts
    // everything in output::bytes.
    emulator.TakeOutput();
    const int scrolls = emulator.scrolls;

    // Half the moves are short ones, where relative moves and the region's edges count most.
    const bool near = below(2) == 0;
    // below(7) - 3 is a step of -3 to 3, and the clamp keeps it on the screen: from row 1, a step
    // of -3 ends at row 0.
    const int toRow = near ? std::clamp(fromRow + below(7) - 3, 0, kRows - 1) : below(kRows);
    const int toColumn = near ? std::clamp(fromColumn + below(7) - 3, 0, kColumns - 1) : below(kColumns);
    cursor::MoveTo(toRow, toColumn);
    const std::string bytes = output::bytes;
    emulator.TakeOutput();
    const std::string move = "from " + std::to_string(fromRow) + "," + std::to_string(fromColumn) +
                             (waitingToWrap ? " (waiting to wrap)" : "") + " to " + std::to_string(toRow) + "," +
                             std::to_string(toColumn) + " in region " + std::to_string(top) + ".." +
                             std::to_string(bottom);
    ASSERT_EQ(emulator.Cursor().row, toRow) << move;
    ASSERT_EQ(emulator.Cursor().col, toColumn) << move;
    // The count and the labels check each other: a scroll inside a region shifts only that
    // region's letters.
    ASSERT_EQ(emulator.scrolls, scrolls) << move;
    ASSERT_TRUE(LabelsInPlace(emulator)) << move;
    // This bound holds because PathFrom weighs the cursor address against the other ways and takes
    // the shortest.
    ASSERT_LE(int(bytes.size()), AddressLength(toRow, toColumn)) << move;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursorOnTerminal, ::testing::Values("xterm-256color", "vt100", "linux", "screen"),
                         [](const auto& info) {
                           // Test names may hold only letters, digits and underscores, so
                           // "xterm-256color" becomes "xterm256color".
                           std::string name = info.param;
                           std::erase(name, '-');
                           return name;
                         });

TEST(Cursor, ShortMovesAreRelative) {
  ASSERT_TRUE(terminal_testing::UseTerminal("xterm-256color"));
  // The shortest bytes win: two columns right cost 4 by number but 6 as two single steps, while
  // two backspaces cost only 2. The far move takes 8 as an address against 10 as two relative
  // moves.
  const struct {
    int fromRow, fromColumn, toRow, toColumn;
    const char* bytes;
  } cases[] = {
      {3, 10, 3, 10, ""},        {3, 10, 3, 0, "\r"},   {3, 10, 4, 0, "\r\n"},          {3, 10, 4, 10, "\n"},
      {3, 10, 3, 12, "\x1b[2C"}, {3, 10, 3, 8, "\b\b"}, {3, 10, 20, 40, "\x1b[21;41H"},
  };
  for (const auto& c : cases) {
    cursor::Init(kRows, kColumns);
    // Steps down are refused while the region is unknown. SetRegion also forgets the cursor, so
    // the position is assigned after it.
    cursor::SetRegion(0, kRows - 1);
    cursor::row = c.fromRow;
    cursor::column = c.fromColumn;
    EXPECT_EQ(std::string(cursor::Path(c.toRow, c.toColumn).View()), c.bytes)
        << c.fromRow << "," << c.fromColumn << " to " << c.toRow << "," << c.toColumn;
  }
}

}  // namespace
