// Tests of the save stack, pop-ups, rectangle and cell services and the cursor.
#include "toolkit/popups.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/screen.h"

namespace {

using headless::AttrAt;
using headless::CharAt;

// Every cell of the screen, character and attribute.
std::vector<uint8_t> Snapshot() {
  // Character before attribute, as in a raw cell: 25 * 80 * 2 = 4000 bytes. Reading through the
  // headless screen keeps the check independent of the rectangle services under test.
  std::vector<uint8_t> cells;
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      cells.push_back(CharAt(col, row));
      cells.push_back(AttrAt(col, row));
    }
  }
  return cells;
}

// A page whose every cell differs from its neighbours, so that a misplaced copy shows.
void PaintPattern() {
  for (int row = 1; row <= 25; ++row) {
    for (int col = 1; col <= 80; ++col) {
      // The remainder keeps characters between '!' and 'z'. One step right adds 1 and one step
      // down adds 7 before the remainder, so neighbours differ.
      const char ch = static_cast<char>('!' + (row * 7 + col) % 90);
      // The cast wraps the row part from row 16 on: cell (2, 21) gives 21 * 16 + 2 = 338, stored
      // as 0x52.
      screen::WriteText(col, row, static_cast<uint8_t>(row * 16 + col % 16), std::string_view(&ch, 1));
    }
  }
}

// Gives each test a fresh start and the painted pattern as its page. The tests then open, close or
// copy and compare whole snapshots, so a change anywhere on the screen fails them, not just one
// inside the rectangle.
class PopUpTest : public ::testing::Test {
 protected:
  void SetUp() override {
    harness::StartClean();
    PaintPattern();
  }
};

TEST_F(PopUpTest, CloseRestoresTheCellsAndTheCursorExactly) {
  struct Case {
    uint8_t top, bottom;  // the cursor shape before the pop-up; (0, 0) hidden
  };
  for (const Case c : {Case{6, 7}, Case{0, 0}, Case{2, 11}}) {
    PaintPattern();
    popups::PlaceCursor(33, 17);
    popups::SetCursorShape(c.top, c.bottom);
    // Taken straight from the BIOS, because GetCursorState would mask out the hidden flag that has
    // to come back.
    const bios::CursorState before = bios::ReadCursor();
    const std::vector<uint8_t> page = Snapshot();
    const std::size_t heapBefore = dos::HeapTop();

    popups::OpenPopUp(8, 6, 72, 20, 15, 1, 1);
    EXPECT_EQ(popups::state.popUpDepth, 1);
    // DrawPanel sets the frame one column inside the panel, so the corner is at column 9 and not
    // 8.
    EXPECT_EQ(CharAt(9, 6), 0xDA);
    // Moves and shows the cursor while the pop-up is open, so that a close that forgot the cursor
    // would be noticed.
    popups::PlaceCursor(1, 1);
    popups::CursorOn();
    popups::ClosePopUp();

    EXPECT_EQ(Snapshot(), page);
    const bios::CursorState after = bios::ReadCursor();
    EXPECT_EQ(after.row, before.row);
    EXPECT_EQ(after.column, before.column);
    EXPECT_EQ(after.startLine, before.startLine) << int(c.top);
    EXPECT_EQ(after.endLine, before.endLine) << int(c.top);
    EXPECT_EQ(popups::state.popUpDepth, 0);
    // Both the cell buffer and the record must have been returned to the heap.
    EXPECT_EQ(dos::HeapTop(), heapBefore);
  }
}

TEST_F(PopUpTest, NestedPopUpsCloseInTwoStepsAndAThirdCloseChangesNothing) {
  const std::vector<uint8_t> page = Snapshot();
  popups::OpenPopUp(5, 5, 40, 15, 15, 1, 2);
  const std::vector<uint8_t> withFirst = Snapshot();
  // Overlaps the first pop-up in columns 20 to 40 and rows 10 to 15, so its saved cells include
  // part of that panel and closing it must bring them back.
  popups::OpenPopUp(20, 10, 60, 20, 0, 7, 1);
  EXPECT_EQ(popups::state.popUpDepth, 2);
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), withFirst);
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), page);
  // With no record and no refusal left, this close must leave page and depth alone.
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), page);
  EXPECT_EQ(popups::state.popUpDepth, 0);
}

TEST_F(PopUpTest, ShadowStyleSavesTheShadowAndRecoloursItsCells) {
  const std::vector<uint8_t> page = Snapshot();
  const uint8_t besideChar = CharAt(9, 7);
  const uint8_t belowChar = CharAt(10, 21);
  popups::OpenPopUp(10, 6, 50, 20, 15, 1, 6);
  // Refers to the heap record itself, so it may be used only until ClosePopUp frees it.
  const popups::SaveRecord& record = *popups::state.saveStack[1];
  // The shadow widens the saved rectangle by one column on the left and one row at the bottom.
  EXPECT_EQ(record.x1, 9);
  EXPECT_EQ(record.y1, 6);
  EXPECT_EQ(record.x2, 50);
  EXPECT_EQ(record.y2, 21);
  EXPECT_EQ(CharAt(11, 6), 0xDA);  // frame style 1, one column inside
  EXPECT_EQ(CharAt(49, 20), 0xD9);
  // Foreground 3 on background 0 makes attribute 0 * 16 + 3 = 0x03.
  for (int row = 7; row <= 21; ++row) EXPECT_EQ(AttrAt(9, row), 0x03) << row;
  for (int col = 10; col <= 49; ++col) EXPECT_EQ(AttrAt(col, 21), 0x03) << col;
  EXPECT_EQ(CharAt(9, 7), besideChar);
  EXPECT_EQ(CharAt(10, 21), belowChar);
  // These two corners lie in the saved rectangle but outside the shadow, and keep the pattern's
  // 0x69 and 0x52.
  EXPECT_NE(AttrAt(9, 6), 0x03);
  EXPECT_NE(AttrAt(50, 21), 0x03);
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), page);
}

TEST_F(PopUpTest, ShadowStyleAtColumnOneHasNoShadowAndDrawsItsStyleAsACharacter) {
  const std::vector<uint8_t> page = Snapshot();
  popups::OpenPopUp(1, 6, 50, 20, 15, 1, 6);
  const popups::SaveRecord& record = *popups::state.saveStack[1];
  EXPECT_EQ(record.x1, 1);
  EXPECT_EQ(record.y2, 20);
  // Style 6 is past the five entries of the frame table, so its number serves as the character of
  // every corner and side.
  EXPECT_EQ(CharAt(2, 6), 0x06);
  EXPECT_EQ(CharAt(49, 13), 0x06);
  EXPECT_NE(AttrAt(2, 21), 0x03);
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), page);
}

TEST_F(PopUpTest, AnEleventhPopUpIsRefusedAndEveryCloseStillMatchesItsOpen) {
  const std::size_t heapBefore = dos::HeapTop();
  std::vector<std::vector<uint8_t>> before;
  for (int k = 1; k <= popups::kMaxPopUps; ++k) {
    before.push_back(Snapshot());
    // Each pop-up lies one cell further down and right than the last, so they all overlap and
    // closing them in a wrong order would spoil the page.
    popups::OpenPopUp(k, k, k + 30, k + 5, 15, 1, 1);
  }
  const std::vector<uint8_t> withTen = Snapshot();
  const std::size_t heapWithTen = dos::HeapTop();
  popups::OpenPopUp(40, 2, 79, 24, 0, 7, 2);
  popups::OpenPopUp(40, 2, 79, 24, 0, 7, 2);
  EXPECT_EQ(popups::state.popUpDepth, popups::kMaxPopUps);
  EXPECT_EQ(popups::state.refusedPopUps, 2);
  EXPECT_EQ(Snapshot(), withTen);
  EXPECT_EQ(dos::HeapTop(), heapWithTen);
  // These two closes use up the two refusals; the tenth pop-up must still be standing afterwards.
  popups::ClosePopUp();
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), withTen);
  for (int k = popups::kMaxPopUps; k >= 1; --k) {
    popups::ClosePopUp();
    // before[k - 1] is the page as it was just before pop-up k opened.
    EXPECT_EQ(Snapshot(), before[k - 1]) << k;
  }
  EXPECT_EQ(dos::HeapTop(), heapBefore);
}

TEST_F(PopUpTest, SaveAndRestoreCopyRawCellsRowAfterRow) {
  // Three columns, two rows, two bytes a cell.
  uint8_t buffer[3 * 2 * 2];
  popups::SaveRect(79, 4, 81, 5, buffer);  // a row of three cells runs on into the next row
  EXPECT_EQ(buffer[0], CharAt(79, 4));
  EXPECT_EQ(buffer[1], AttrAt(79, 4));
  EXPECT_EQ(buffer[4], CharAt(1, 5));
  // The second row starts at byte 1 * 3 * 2 = 6, whatever the first row ran on into.
  EXPECT_EQ(buffer[6], CharAt(79, 5));
  EXPECT_EQ(buffer[10], CharAt(1, 6));
  const uint8_t cells[4] = {'x', 0x1E, 'y', 0x4F};
  // One column wide, so each row takes two bytes and 'y' belongs to row 3.
  popups::RestoreRect(3, 2, 3, 3, cells);
  EXPECT_EQ(CharAt(3, 2), 'x');
  EXPECT_EQ(AttrAt(3, 2), 0x1E);
  EXPECT_EQ(CharAt(3, 3), 'y');
  EXPECT_EQ(AttrAt(3, 3), 0x4F);
}

TEST_F(PopUpTest, ReadCellGivesCharacterAndAttribute) {
  screen::WriteText(12, 9, 0x5A, "q");
  uint8_t attr = 0, ch = 0;
  popups::ReadCell(12, 9, attr, ch);
  EXPECT_EQ(ch, 'q');
  EXPECT_EQ(attr, 0x5A);
  // Qualified, because the plain name here is the headless reader.
  EXPECT_EQ(popups::CharAt(12, 9), 'q');
}

TEST_F(PopUpTest, FillRectSetsAttributesThenCharacters) {
  // 80 is the widest row that RepeatCharInRow still fills; attribute 0x17 is 1 * 16 + 7.
  popups::FillRect(1, 3, 80, 4, 7, 1, '#');
  for (int row : {3, 4}) {
    EXPECT_EQ(headless::RowText(row), std::string(80, '#'));
    EXPECT_EQ(AttrAt(1, row), 0x17);
    EXPECT_EQ(AttrAt(80, row), 0x17);
  }
  // The cells just after and just before the filled rows still hold the pattern's 'E' and '%'.
  EXPECT_NE(CharAt(1, 5), '#');
  EXPECT_NE(CharAt(80, 2), '#');
}

TEST(SnowCheckPopUps, CellByCellCopiesRestoreTheSame) {
  harness::StartClean(25, "cga", 3);
  // Without the flag the copies would go as one block and the cell by cell path would not be
  // tested.
  ASSERT_TRUE(screen::state.snowCheck);
  PaintPattern();
  const std::vector<uint8_t> page = Snapshot();
  // Style 7 is frame 7 - 5 = 2, the double lines, with a shadow.
  popups::OpenPopUp(10, 6, 50, 20, 15, 1, 7);
  EXPECT_EQ(CharAt(11, 6), 0xC9);
  popups::ClosePopUp();
  EXPECT_EQ(Snapshot(), page);
}

TEST(Cursor, ShapesAndPositions) {
  harness::StartClean();
  popups::SetCursorShape(0, 0);
  // Hiding is a flag in the start line, not an empty shape.
  EXPECT_EQ(bios::ReadCursor().startLine, 0x20);
  EXPECT_EQ(bios::ReadCursor().endLine, 0);
  popups::CursorOn();
  EXPECT_EQ(bios::ReadCursor().startLine, 6);
  EXPECT_EQ(bios::ReadCursor().endLine, 7);
  popups::CursorOff();
  EXPECT_EQ(bios::ReadCursor().startLine, 0x20);

  // The last cell of the screen, which the BIOS holds as column 79, row 24.
  popups::PlaceCursor(80, 25);
  uint8_t col, row, top, bottom;
  popups::GetCursorState(col, row, top, bottom);
  EXPECT_EQ(bios::ReadCursor().column, 79);
  EXPECT_EQ(bios::ReadCursor().row, 24);
  EXPECT_EQ(col, 80);
  EXPECT_EQ(row, 25);
  EXPECT_EQ(top, 0);  // hidden reads as (0, 0)
  EXPECT_EQ(bottom, 0);
}

TEST(Cursor, MonochromeScreenUsesTheTallerUnderline) {
  harness::StartClean(25, "mda", 7);
  // The field's default is 6, so 12 shows that the monochrome value was chosen at start-up.
  EXPECT_EQ(popups::state.cursorTopLine, 12);
  popups::CursorOn();
  EXPECT_EQ(bios::ReadCursor().startLine, 12);
  EXPECT_EQ(bios::ReadCursor().endLine, 13);
}

TEST(Cursor, ConsoleCursorCountsInTheConsoleWindow) {
  harness::StartClean();
  // The window starts at screen row 2, so console row 3 is screen row 2 + 3 - 1 = 4. Its left edge
  // is column 1, so columns agree in both counts.
  dos::SetWindow(1, 2, 80, 24);
  popups::GotoCursor(5, 3);
  EXPECT_EQ(popups::CursorCol(), 5);
  EXPECT_EQ(dos::WhereY(), 3);
  uint8_t col, row, top, bottom;
  popups::GetCursorState(col, row, top, bottom);
  EXPECT_EQ(col, 5);
  EXPECT_EQ(row, 4);
}

}  // namespace
