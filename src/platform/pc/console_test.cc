// Tests of the console output: cursor, wrapping, scrolling, the window, control characters, lines.
#include "platform/pc/console.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"

namespace {

// Drives the console through the dos calls and reads the outcome back from the screen cells, the
// attributes and the cursor. Three ways of counting meet here: GotoXY, WhereX and WhereY count
// from 1 inside the console window, the headless readers count from 1 on the whole screen, and the
// BIOS cursor counts from 0 on the whole screen. The window, the attribute and the cursor are
// shared state, so a reset comes before each test, and again where a test needs another adapter or
// a fresh screen for each case.
class Console : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }

  // Labels every screen row r with "row r" in attribute 07h, straight into the text memory.
  static void LabelRows() {
    for (int row = 1; row <= bios::ScreenRows(); ++row) {
      const std::string label = "row " + std::to_string(row);
      for (std::size_t i = 0; i < label.size(); ++i) {
        // Only the character bytes are written, so the attributes stay as the reset left them, and
        // neither the cursor nor the noted scrolls are touched.
        bios::TextMemory(bios::kColourSegment)[(row - 1) * bios::kRowBytes + i * 2] = label[i];
      }
    }
  }

  // Columns count from 1 and the string from 0: Text(4, 3, 5) takes indexes 3 to 7 of row 3.
  static std::string Text(int col, int row, int length) { return headless::RowText(row).substr(col - 1, length); }
  static std::string Blanks(int length) { return std::string(length, ' '); }
};

TEST_F(Console, WritesInTheAttributeAndLeavesTheCursorBehindTheText) {
  dos::GotoXY(5, 3);
  dos::SetTextAttr(0x1E);
  dos::Write("abc");
  EXPECT_EQ(Text(4, 3, 5), " abc ");
  EXPECT_EQ(headless::AttrAt(5, 3), 0x1E);
  EXPECT_EQ(headless::AttrAt(7, 3), 0x1E);
  EXPECT_EQ(headless::AttrAt(8, 3), 0x07);
  EXPECT_EQ(dos::WhereX(), 8);
  EXPECT_EQ(dos::WhereY(), 3);
  EXPECT_EQ(bios::ReadCursor().column, 7);
  EXPECT_EQ(bios::ReadCursor().row, 2);
}

TEST_F(Console, WrapsPastTheRightEdge) {
  dos::GotoXY(79, 1);
  // The wrap comes as soon as column 80 is filled: "b" takes the column to 81, which puts the
  // cursor at column 1 of row 2 before "c" arrives.
  dos::Write("abcd");
  EXPECT_EQ(Text(79, 1, 2), "ab");
  EXPECT_EQ(Text(1, 2, 2), "cd");
  EXPECT_EQ(dos::WhereX(), 3);
  EXPECT_EQ(dos::WhereY(), 2);
}

TEST_F(Console, WritingTheLastCellScrollsTheScreen) {
  LabelRows();
  dos::SetTextAttr(0x4F);
  dos::GotoXY(80, 25);
  // The wrap after the last cell needs a line feed on the bottom row, which scrolls at once. The
  // "x" therefore ends up in row 24, and the new row 25 is blank in the current attribute, 4Fh.
  dos::Write("x");
  EXPECT_EQ(Text(1, 1, 5), "row 2");
  EXPECT_EQ(Text(1, 24, 6), "row 25");
  EXPECT_EQ(Text(80, 24, 1), "x");
  EXPECT_EQ(headless::RowText(25), Blanks(80));
  EXPECT_EQ(headless::AttrAt(1, 25), 0x4F);
  EXPECT_EQ(dos::WhereX(), 1);
  EXPECT_EQ(dos::WhereY(), 25);
}

TEST_F(Console, ControlCharacters) {
  struct Case {
    const char* text;
    const char* shown;  // columns 1..4 of rows 1 and 2
    int x, y;           // cursor afterwards
  };
  // An escape such as \a or \b takes one letter only, so "a\ab" is an "a", the bell and a "b". In
  // "ab\ncd" the line feed leaves the column at 3, so "cd" fills columns 3 and 4 of row 2.
  const Case cases[] = {
      {"ab\bc", "ac  |    ", 3, 1},   // backspace moves back without erasing
      {"\bab", "ab  |    ", 3, 1},   // and stops at the left edge
      {"abc\rX", "Xbc |    ", 2, 1},  // carriage return
      {"ab\ncd", "ab  |  cd", 5, 2},  // line feed keeps the column
      {"a\ab", "ab  |    ", 3, 1},   // the bell shows nothing
      {"ab\r\ncd", "ab  |cd  ", 3, 2},
  };
  for (const Case& c : cases) {
    headless::Reset();
    dos::Write(c.text);
    EXPECT_EQ(Text(1, 1, 4) + "|" + Text(1, 2, 4), c.shown) << c.text;
    EXPECT_EQ(dos::WhereX(), c.x) << c.text;
    EXPECT_EQ(dos::WhereY(), c.y) << c.text;
  }
}

TEST_F(Console, WindowKeepsWritingAndScrollingInside) {
  LabelRows();
  dos::SetWindow(11, 2, 20, 4);
  EXPECT_EQ(bios::ReadCursor().column, 10);
  EXPECT_EQ(bios::ReadCursor().row, 1);
  // Ten characters fill a window row. The digits go to screen row 2, the small letters to 3 and
  // the capitals to 4; the wrap after "J" then scrolls the window, which drops the digits and
  // leaves row 4 free for the "+".
  dos::Write("0123456789abcdefghijABCDEFGHIJ+");
  EXPECT_EQ(Text(1, 1, 20), "row 1" + Blanks(15));
  EXPECT_EQ(Text(1, 2, 20), "row 2     abcdefghij");
  EXPECT_EQ(Text(1, 3, 20), "row 3     ABCDEFGHIJ");
  EXPECT_EQ(Text(1, 4, 21), "row 4     +          ");
  EXPECT_EQ(Text(1, 5, 5), "row 5");
  EXPECT_EQ(dos::WhereX(), 2);
  EXPECT_EQ(dos::WhereY(), 3);
  EXPECT_EQ(dos::WindowLastRow(), 4);
}

TEST_F(Console, PositionsOutsideTheWindowAreIgnored) {
  dos::SetWindow(11, 2, 20, 4);
  dos::GotoXY(3, 2);
  // The window is 10 columns by 3 rows, so column 11, row 4 and column 0 are each just outside,
  // and the cursor stays at 3, 2.
  dos::GotoXY(11, 1);
  dos::GotoXY(1, 4);
  dos::GotoXY(0, 1);
  EXPECT_EQ(dos::WhereX(), 3);
  EXPECT_EQ(dos::WhereY(), 2);
  // One column too wide, then left beyond right, then one row too tall. An accepted window would
  // have moved the cursor to its first cell, so the unchanged WhereX shows the refusal too.
  dos::SetWindow(1, 1, 81, 25);
  dos::SetWindow(5, 5, 4, 6);
  dos::SetWindow(1, 1, 80, 26);
  EXPECT_EQ(dos::WindowLastRow(), 4);
  EXPECT_EQ(dos::WhereX(), 3);
}

TEST_F(Console, ACursorPutOutsideTheWindowWritesAtItsNearestCell) {
  dos::SetWindow(11, 2, 20, 4);
  // The arguments are row and column from 0, which is screen column 3, row 21. Clamped to the
  // window, that becomes column 11, row 4.
  bios::SetCursorPosition(20, 2);
  dos::Write("a");
  EXPECT_EQ(Text(11, 4, 2), "a ");
}

TEST_F(Console, InsertAndDeleteLineMoveTheRowsBelowTheCursorInsideTheWindow) {
  LabelRows();
  dos::SetWindow(1, 2, 80, 24);
  dos::SetTextAttr(0x1F);
  dos::GotoXY(3, 3);  // screen row 4
  // Rows 4 to 24 move down inside the window, so the label "row 24" is pushed out and lost, while
  // row 25 lies below the window and stays.
  dos::InsertLine();
  EXPECT_EQ(Text(1, 3, 5), "row 3");
  EXPECT_EQ(headless::RowText(4), Blanks(80));
  EXPECT_EQ(headless::AttrAt(80, 4), 0x1F);
  EXPECT_EQ(Text(1, 5, 5), "row 4");
  EXPECT_EQ(Text(1, 24, 6), "row 23");
  EXPECT_EQ(Text(1, 25, 6), "row 25");
  EXPECT_EQ(dos::WhereX(), 3);
  EXPECT_EQ(dos::WhereY(), 3);

  dos::DeleteLine();
  // The first deletion removes the inserted blank row and brings "row 4" back to its place; the
  // second removes "row 4" itself. Each leaves one blank row at the window's bottom, hence rows 23
  // and 24.
  dos::DeleteLine();
  EXPECT_EQ(Text(1, 4, 5), "row 5");
  EXPECT_EQ(Text(1, 22, 6), "row 23");
  EXPECT_EQ(headless::RowText(23), Blanks(80));
  EXPECT_EQ(headless::RowText(24), Blanks(80));
  EXPECT_EQ(Text(1, 25, 6), "row 25");
  EXPECT_EQ(Text(1, 1, 5), "row 1");
}

TEST_F(Console, ClearScreenBlanksOnlyTheWindow) {
  LabelRows();
  dos::SetWindow(2, 2, 3, 3);
  dos::SetTextAttr(0x70);
  // Two characters fill the window's first row and wrap the cursor to its second, so the return to
  // 1, 1 after clearing can be seen.
  dos::Write("ab");
  dos::ClearScreen();
  EXPECT_EQ(Text(1, 2, 5), "r   2");
  EXPECT_EQ(Text(1, 3, 5), "r   3");
  EXPECT_EQ(Text(1, 4, 5), "row 4");
  EXPECT_EQ(headless::AttrAt(2, 2), 0x70);
  EXPECT_EQ(headless::AttrAt(3, 3), 0x70);
  EXPECT_EQ(headless::AttrAt(4, 2), 0x07);
  EXPECT_EQ(dos::WhereX(), 1);
  EXPECT_EQ(dos::WhereY(), 1);
  EXPECT_EQ(bios::ReadCursor().column, 1);
}

TEST_F(Console, MonochromeModeWritesTheMonochromeMemory) {
  headless::Reset(25, "mda", 7);
  dos::Write("m");
  EXPECT_EQ(bios::TextMemory(bios::kMonoSegment)[0], 'm');
  EXPECT_EQ(bios::TextMemory(bios::kColourSegment)[0], ' ');
  EXPECT_EQ(headless::CharAt(1, 1), 'm');
}

TEST_F(Console, AWholeScreenWindowFollowsTheTerminalsRows) {
  headless::Reset(25);
  headless::SetRows(40);
  dos::KeyAvailable();
  EXPECT_EQ(dos::WindowLastRow(), 40);
  dos::GotoXY(1, 40);
  EXPECT_EQ(dos::WhereY(), 40);
  // 30 of 40 rows is not the whole screen, so this window keeps its last row when the terminal
  // grows to 50.
  dos::SetWindow(1, 1, 80, 30);
  headless::SetRows(50);
  dos::KeyAvailable();
  EXPECT_EQ(dos::WindowLastRow(), 30);
}

// The display hears of every move of whole rows (screen rows from 0), so that the terminal can
// move its own; rows of a narrower window are only redrawn.
TEST_F(Console, WholeRowsThatMoveAreNotedForTheDisplay) {
  dos::SetWindow(1, 2, 80, 24);
  dos::SetTextAttr(0x1F);
  dos::GotoXY(1, 3);  // screen row 4
  dos::DeleteLine();
  dos::InsertLine();
  dos::SetWindow(11, 2, 20, 4);
  dos::DeleteLine();
  dos::SetWindow(1, 1, 80, 25);
  dos::SetTextAttr(0x07);
  dos::GotoXY(1, 25);
  dos::Write("\n");
  // The deletion and the insertion cover the same rows but run in opposite directions, so they
  // stay two entries instead of being added up. The narrow window's deletion leaves none, and the
  // line feed on row 25 scrolls the full screen, rows 0 to 24.
  const platform::backend::Scroll expected[] = {{3, 23, 1, 0x1F}, {3, 23, -1, 0x1F}, {0, 24, 1, 0x07}};
  // The count is asserted first, so that the loop compares only entries that were noted.
  ASSERT_EQ(platform::display::scrollCount, 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(platform::display::scrolls[i], expected[i]) << i;
}

}  // namespace
