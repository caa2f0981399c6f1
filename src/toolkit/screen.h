// The text screen: adapter detection, attribute bits and direct cell output that never moves the cursor.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/pc/bios.h"

namespace screen {

enum AdapterKind : uint8_t {
  NoDisplay = 0,
  Mda = 1,
  Cga = 2,
  McgaMono = 3,
  McgaColour = 4,
  EgaMono = 5,
  EgaColour = 6,
  VgaMono = 7,
  VgaColour = 8,
};

using Attr = uint8_t;
using FrameStyle = uint16_t;
// Frame styles: blanks, single lines, double lines, double sides, double top and bottom.
inline constexpr FrameStyle kBlankFrame = 0;
inline constexpr FrameStyle kSingleFrame = 1;
inline constexpr FrameStyle kDoubleFrame = 2;


// Display classes: what the screen can show and how attribute bit 7 is switched.
inline constexpr uint8_t kMonoClass = 1;
inline constexpr uint8_t kColourWithoutEga = 2;
inline constexpr uint8_t kColourWithEga = 3;
// State set once by InitTextScreen.
struct ScreenState {
  uint16_t videoBase = bios::kColourSegment;  // bios::kMonoSegment or bios::kColourSegment
  bool snowCheck = false;                     // every cell access waits for the display's retrace
  uint8_t displayClass = kMonoClass;          // set by start-up
};
extern ScreenState state;

uint8_t CurrentVideoMode();
AdapterKind DetectAdapter();
bool IsColourDisplay();
bool HasEgaOrVga();
// The display class of the display found: monochrome, colour without or with EGA/VGA.
uint8_t ComputeDisplayClass();
void InitTextScreen();

Attr MakeAttr(uint8_t fg, uint8_t bg);

// Cell output. Coordinates from 1; text runs on into the next row past column 80, and stops at the
// grid's last cell. None of them moves the cursor.
void WriteText(int col, int row, Attr attr, std::string_view text);
void WriteChars(int col, int row, std::string_view text);
void WriteAttrs(int col, int row, Attr attr, uint16_t count);
// The text centred between columns x1 and x2, or from x1 when it does not fit.
void WriteCentred(int x1, int x2, int row, Attr attr, std::string_view text);
void WriteCentred(int x1, int x2, int row, uint8_t fg, uint8_t bg, std::string_view text);
void PaintRect(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg);
void ClearRect(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg);
void DrawFrame(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, FrameStyle style);
void DrawPanel(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, FrameStyle style);

// Raw two-byte cells (character, attribute) between a buffer and consecutive screen cells from
// (col, row), as far as the grid reaches: one block copy, or cell by cell after each retrace wait
// when snowCheck is set.
void WriteCells(int col, int row, const uint8_t* cells, int count);
void ReadCells(int col, int row, uint8_t* cells, int count);

// Strings of repeated characters (code page 437 bytes).
std::string_view RepeatChar(uint8_t ch, uint8_t count);    // count copies, up to 255
// Up to a row of copies: 0 gives none, 1 to 80 that many, a count beyond the row only one.
std::string_view RepeatCharInRow(uint8_t ch, uint8_t count);

void SetBrightBackground(uint8_t displayClass);
void SetBlinking(uint8_t displayClass);

// The address of the cell (col, row) in the text memory; the grid's end when outside the grid.
uint8_t* CellAddress(int col, int row);

}  // namespace screen
