// Console output at the BIOS cursor, in the text attribute, inside the console window, as a PC
// console does it: wrapping, scrolling, the control characters, line insertion and deletion.
#include "platform/pc/console.h"

#include <algorithm>
#include <cstring>

#include "platform/pc/bios.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"

namespace dos {

ConsoleWindow window{1, 1, bios::kColumns, 25};
bool windowIsScreen = true;
uint8_t textAttr = 0x07;

namespace {

constexpr uint8_t kBell = 7;
constexpr uint8_t kBackspace = 8;
constexpr uint8_t kLineFeed = 10;
constexpr uint8_t kCarriageReturn = 13;
constexpr uint8_t kBlank = 0x20;

struct Position {
  int col, row;  // screen coordinates from 1
};

int Bottom() { return windowIsScreen ? bios::ScreenRows() : window.y2; }

uint8_t* Cell(int col, int row) { return bios::ShownTextMemory() + (row - 1) * bios::kRowBytes + (col - 1) * 2; }

// The BIOS cursor, brought inside the window when something else has put it outside.
Position Cursor() {
  const bios::CursorState c = bios::ReadCursor();
  return {std::clamp(c.column + 1, window.x1, window.x2), std::clamp(c.row + 1, window.y1, Bottom())};
}

void MoveCursor(Position p) {
  bios::SetCursorPosition(static_cast<uint8_t>(p.row - 1), static_cast<uint8_t>(p.col - 1));
}

void BlankRow(int row) {
  uint8_t* cell = Cell(window.x1, row);  // the row's cells follow each other
  for (int col = window.x1; col <= window.x2; ++col, cell += 2) {
    cell[0] = kBlank;
    cell[1] = textAttr;
  }
}

void CopyRow(int from, int to) {
  std::memmove(Cell(window.x1, to), Cell(window.x1, from), (window.x2 - window.x1 + 1) * 2);
}

// Whole rows that move are noted for the display, whose terminal can move its own rows alike.
void NoteScroll(int top, int bottom, int lines) {
  if (window.x1 != 1 || window.x2 != bios::kColumns) return;
  platform::display::NoteScroll(top - 1, bottom - 1, lines, textAttr);
}

// Rows top..bottom of the window move up one; the bottom row becomes blank.
void ScrollUp(int top, int bottom) {
  for (int row = top; row < bottom; ++row) CopyRow(row + 1, row);
  BlankRow(bottom);
  NoteScroll(top, bottom, 1);
}

// Rows top..bottom of the window move down one; the top row becomes blank.
void ScrollDown(int top, int bottom) {
  for (int row = bottom; row > top; --row) CopyRow(row - 1, row);
  BlankRow(top);
  NoteScroll(top, bottom, -1);
}

void LineFeed(Position& p) {
  if (p.row < Bottom()) {
    ++p.row;
  } else {
    ScrollUp(window.y1, Bottom());
  }
}

void PutChar(Position& p, uint8_t ch) {
  uint8_t* cell = Cell(p.col, p.row);
  cell[0] = ch;
  cell[1] = textAttr;
  if (++p.col > window.x2) {
    p.col = window.x1;
    LineFeed(p);
  }
}

void WriteChar(Position& p, uint8_t ch) {
  if (ch == kBell) {
    platform::display::NoteBell();
    return;
  }
  if (ch == kBackspace) {
    if (p.col > window.x1) --p.col;
  } else if (ch == kLineFeed) {
    LineFeed(p);
  } else if (ch == kCarriageReturn) {
    p.col = window.x1;
  } else {
    PutChar(p, ch);
  }
}

}  // namespace

void InitConsole() {
  textAttr = 0x07;
  window = {1, 1, bios::kColumns, bios::ScreenRows()};
  windowIsScreen = true;
}

void SetTextAttr(uint8_t attr) { textAttr = attr; }
uint8_t TextAttr() { return textAttr; }

// A window that does not fit on the screen is ignored.
void SetWindow(int x1, int y1, int x2, int y2) {
  const int rows = bios::ScreenRows();
  if (x1 < 1 || x1 > x2 || x2 > bios::kColumns || y1 < 1 || y1 > y2 || y2 > rows) return;
  window = {x1, y1, x2, y2};
  windowIsScreen = x1 == 1 && y1 == 1 && x2 == bios::kColumns && y2 == rows;
  MoveCursor({x1, y1});
}

void GotoXY(int col, int row) {
  if (col < 1 || col > window.x2 - window.x1 + 1 || row < 1 || row > Bottom() - window.y1 + 1) return;
  MoveCursor({window.x1 + col - 1, window.y1 + row - 1});
}

int WhereX() { return Cursor().col - window.x1 + 1; }
int WhereY() { return Cursor().row - window.y1 + 1; }
int WindowLastRow() { return Bottom(); }

void Write(std::string_view text) {
  Position p = Cursor();
  for (const char ch : text) WriteChar(p, static_cast<uint8_t>(ch));
  MoveCursor(p);
}

void ClearScreen() {
  for (int row = window.y1; row <= Bottom(); ++row) BlankRow(row);
  MoveCursor({window.x1, window.y1});
}

void InsertLine() { ScrollDown(Cursor().row, Bottom()); }
void DeleteLine() { ScrollUp(Cursor().row, Bottom()); }

}  // namespace dos
