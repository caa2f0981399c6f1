// The screen save stack and framed pop-ups, the raw cell services they are built from, and the cursor.
#include "toolkit/popups.h"

#include <algorithm>
#include <new>
#include <string_view>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/screen.h"

namespace popups {

// Keeps a stack of saved screen rectangles so that a framed panel can be drawn over the page and
// later removed without a trace. OpenPopUp copies the cells it will cover and the cursor into a
// heap record before it draws, and ClosePopUp puts them back and frees the record, newest first.
// The rectangle and cell services pass raw character and attribute pairs through the screen
// module, and the cursor calls go to the BIOS or the console. InitPopUps must run after the video
// base is chosen, because the underline shape depends on it.
PopUpState state;

namespace {

uint8_t shadowFg = 3;
uint8_t shadowBg = 0;

constexpr int kCellBytes = 2;
constexpr uint8_t kShapeLineMask = 0x0F;
constexpr int kFirstShadowStyle = 5, kLastShadowStyle = 9;

bool MonochromeScreen() { return screen::state.videoBase == bios::kMonoSegment; }

int RectWidth(int x1, int x2) { return std::max(x2 - x1 + 1, 0); }

// Needs the record's four corners already set. Opening and closing both size the buffer with it,
// so the corners must not change in between: columns 9 to 50 and rows 6 to 21 give 42 * 16 * 2 =
// 1344 bytes.
std::size_t BufferBytes(const SaveRecord& record) {
  return std::size_t(RectWidth(record.x1, record.x2)) * RectWidth(record.y1, record.y2) * kCellBytes;
}

std::size_t RowOffset(int row, int y1, int width) { return std::size_t(row - y1) * width * kCellBytes; }

// Gives the cell its own character again in the shadow's colours.
void Shade(int col, int row) {
  const uint8_t ch = CharAt(col, row);
  screen::WriteText(col, row, screen::MakeAttr(shadowFg, shadowBg), {reinterpret_cast<const char*>(&ch), 1});
}

// The left column starts one row below the panel's top and includes the corner; the bottom row
// stops one column short of x2. A panel from (10, 6) to (50, 20) shades column 9 in rows 7 to 21,
// then row 21 in columns 10 to 49.
void DrawShadow(int x1, int y1, int x2, int y2) {
  for (int row = y1 + 1; row <= y2 + 1; ++row) Shade(x1 - 1, row);
  for (int col = x1; col <= x2 - 1; ++col) Shade(col, y2 + 1);
}

}  // namespace

void InitPopUps() {
  state.saveStack.fill(nullptr);
  state.popUpDepth = 0;
  state.refusedPopUps = 0;
  shadowBg = 0;
  shadowFg = 3;
  state.cursorTopLine = MonochromeScreen() ? bios::kMonoUnderlineTop : bios::kColourUnderlineTop;
}

void SaveRect(int x1, int y1, int x2, int y2, uint8_t* buffer) {
  const int width = RectWidth(x1, x2);
  for (int row = y1; row <= y2; ++row) {
    screen::ReadCells(x1, row, buffer + RowOffset(row, y1, width), width);
  }
}

void RestoreRect(int x1, int y1, int x2, int y2, const uint8_t* buffer) {
  const int width = RectWidth(x1, x2);
  for (int row = y1; row <= y2; ++row) {
    screen::WriteCells(x1, row, buffer + RowOffset(row, y1, width), width);
  }
}

void FillRect(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, uint8_t ch) {
  // A reversed rectangle gets width 0 and writes nothing. RepeatCharInRow repeats up to 80
  // characters and gives a single one for a greater width.
  const auto width = static_cast<uint8_t>(std::clamp(x2 - x1 + 1, 0, 255));
  const screen::Attr attr = screen::MakeAttr(fg, bg);
  for (int row = y1; row <= y2; ++row) screen::WriteText(x1, row, attr, screen::RepeatCharInRow(ch, width));
}

void ReadCell(int col, int row, uint8_t& attr, uint8_t& ch) {
  // Outside the grid SaveRect copies nothing, so these zeros are what the caller gets there.
  uint8_t cell[kCellBytes] = {0, 0};
  SaveRect(col, row, col, row, cell);
  ch = cell[0];
  attr = cell[1];
}

uint8_t CharAt(int col, int row) {
  uint8_t attr, ch;
  ReadCell(col, row, attr, ch);
  return ch;
}

Colours InfoColours() { return screen::IsColourDisplay() ? Colours{15, 1} : Colours{7, 0}; }

void GotoCursor(int col, int row) { dos::GotoXY(col, row); }
int CursorCol() { return dos::WhereX(); }

void GetCursorState(uint8_t& col, uint8_t& row, uint8_t& topLine, uint8_t& bottomLine) {
  const bios::CursorState cursor = bios::ReadCursor();
  // The BIOS counts rows and columns from 0, these services from 1.
  col = static_cast<uint8_t>(cursor.column + 1);
  row = static_cast<uint8_t>(cursor.row + 1);
  // The mask drops the hidden flag, so a hidden cursor reads as (0, 0), the pair that
  // SetCursorShape turns back into a hidden one.
  topLine = cursor.startLine & kShapeLineMask;
  bottomLine = cursor.endLine & kShapeLineMask;
}

void PlaceCursor(int col, int row) {
  bios::SetCursorPosition(static_cast<uint8_t>(row - 1), static_cast<uint8_t>(col - 1));
}

void SetCursorShape(uint8_t topLine, uint8_t bottomLine) {
  if (topLine == 0 && bottomLine == 0) {
    bios::SetCursorType(bios::kCursorHidden, 0);
  } else {
    bios::SetCursorType(topLine, bottomLine);
  }
}

void CursorOn() { SetCursorShape(state.cursorTopLine, MonochromeScreen() ? bios::kMonoUnderlineBottom : bios::kColourUnderlineBottom); }
void CursorOff() { SetCursorShape(0, 0); }

void OpenPopUp(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, int style) {
  if (state.popUpDepth == kMaxPopUps) {
    ++state.refusedPopUps;
    return;
  }
  const bool shadow = style >= kFirstShadowStyle && style <= kLastShadowStyle && x1 > 1;
  auto* record = new (dos::HeapAllocate(sizeof(SaveRecord))) SaveRecord{};
  // Slot 0 stays unused, so popUpDepth is itself the index of the newest record.
  state.saveStack[++state.popUpDepth] = record;
  record->x1 = static_cast<uint8_t>(shadow ? x1 - 1 : x1);
  record->y1 = static_cast<uint8_t>(y1);
  record->x2 = static_cast<uint8_t>(x2);
  record->y2 = static_cast<uint8_t>(shadow ? y2 + 1 : y2);
  record->buffer = static_cast<uint8_t*>(dos::HeapAllocate(BufferBytes(*record)));
  // Must come before DrawPanel and DrawShadow, or the buffer would hold the pop-up instead of the
  // page under it.
  SaveRect(record->x1, record->y1, record->x2, record->y2, record->buffer);
  GetCursorState(record->cursorCol, record->cursorRow, record->cursorTopLine, record->cursorBottomLine);
  // Styles 5 to 9 are frames 0 to 4 with a shadow. At column 1 the style is passed on unreduced,
  // so 6 draws the frame from character 6.
  const int frameStyle = shadow ? style - kFirstShadowStyle : style;
  screen::DrawPanel(x1, y1, x2, y2, fg, bg, static_cast<screen::FrameStyle>(frameStyle));
  if (shadow) DrawShadow(x1, y1, x2, y2);
}

void ClosePopUp() {
  // Refusals happen only with a full stack, and no record is popped while one is pending, so they
  // are newer than every record.
  if (state.refusedPopUps > 0) {
    --state.refusedPopUps;
    return;
  }
  if (state.popUpDepth == 0) return;
  SaveRecord* record = state.saveStack[state.popUpDepth];
  RestoreRect(record->x1, record->y1, record->x2, record->y2, record->buffer);
  PlaceCursor(record->cursorCol, record->cursorRow);
  SetCursorShape(record->cursorTopLine, record->cursorBottomLine);
  // The buffer goes first, since its address and size are read from the record.
  dos::HeapFree(record->buffer, BufferBytes(*record));
  dos::HeapFree(record, sizeof(SaveRecord));
  state.saveStack[state.popUpDepth--] = nullptr;
}

}  // namespace popups
