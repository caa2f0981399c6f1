// The screen save stack, framed pop-up windows, rectangle and cell services, and the cursor.
#pragma once

#include <array>
#include <cstdint>

namespace popups {

struct SaveRecord {
  uint8_t* buffer;  // (x2 - x1 + 1) * (y2 - y1 + 1) raw cells, row after row
  uint8_t x1, y1, x2, y2;
  uint8_t cursorCol, cursorRow;
  uint8_t cursorTopLine, cursorBottomLine;
};

inline constexpr int kMaxPopUps = 10;
struct PopUpState {
  std::array<SaveRecord*, kMaxPopUps + 1> saveStack{};  // slots 1..10
  uint8_t popUpDepth = 0;     // open pop-ups with a record, 0 to kMaxPopUps
  uint8_t refusedPopUps = 0;  // OpenPopUp calls refused while the stack was full, not yet closed
  uint8_t cursorTopLine = 6;
};
extern PopUpState state;

void InitPopUps();

struct Colours {
  uint8_t fg, bg;
};
// The colours of the viewer's information windows: white on blue, or grey on black on a
// monochrome display.
Colours InfoColours();

void SaveRect(int x1, int y1, int x2, int y2, uint8_t* buffer);
void RestoreRect(int x1, int y1, int x2, int y2, const uint8_t* buffer);
void FillRect(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, uint8_t ch);
void ReadCell(int col, int row, uint8_t& attr, uint8_t& ch);
uint8_t CharAt(int col, int row);

void GotoCursor(int col, int row);
int CursorCol();
void GetCursorState(uint8_t& col, uint8_t& row, uint8_t& topLine, uint8_t& bottomLine);
void PlaceCursor(int col, int row);
void SetCursorShape(uint8_t topLine, uint8_t bottomLine);
void CursorOn();
void CursorOff();

// Saves the rectangle (with its shadow for styles 5 to 9 when x1 > 1) and the cursor, then draws a
// framed panel. With kMaxPopUps already open the call is refused: nothing is saved or drawn and
// popUpDepth stays, but it is counted in refusedPopUps, so that its own ClosePopUp undoes nothing
// and every pop-up below it is still closed by its own ClosePopUp.
void OpenPopUp(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, int style);
// Undoes the newest OpenPopUp: a refused one is only uncounted; else the cells, the cursor's
// position and shape come back and the record is freed. Nothing when none is open.
void ClosePopUp();

}  // namespace popups
