// The PC BIOS and display hardware as the viewer sees them: video mode, adapter probes, text memory, cursor, printer status.
#pragma once

#include <cstdint>
#include <string_view>

#include "platform/text_memory.h"

namespace bios {

// ---- Text memory -------------------------------------------------------------------------------
// The first page of the adapter's text memory, laid out as platform/text_memory.h says. There are
// two of them, as on a PC: the monochrome memory (segment B000h) shown in mode 7, and the colour
// memory (segment B800h) shown in every other mode.
using platform::text_memory::kColumns;
using platform::text_memory::kMaxRows;
using platform::text_memory::kMinRows;
using platform::text_memory::kRowBytes;
using platform::text_memory::kTextMemoryBytes;

inline constexpr uint16_t kMonoSegment = 0xB000;
inline constexpr uint16_t kColourSegment = 0xB800;

// The cells of the memory at the given segment (kMonoSegment or kColourSegment).
// Always kTextMemoryBytes long; the display shows the first `ScreenRows()` rows of the memory that
// belongs to the current video mode.
uint8_t* TextMemory(uint16_t segment);
inline constexpr uint8_t kMonoTextMode = 7;
// The memory the display shows: the monochrome one in mode 7, else the colour one.
uint8_t* ShownTextMemory();

// ---- Video mode (int 10h) ----------------------------------------------------------------------
// Mode byte: 7 monochrome text, 2 black-and-white 80-column text, 3 colour 80-column text,
// anything above 7 a graphics mode.
uint8_t VideoMode();
// Sets a text mode; with font8x8 an EGA or VGA gives 43 or 50 rows. On this platform the row count
// is the terminal's whatever the font; the mode byte changes.
void SetTextMode(uint8_t mode, bool font8x8);
// Number of text rows of the current mode (the BIOS data area's last row + 1): the terminal's rows,
// at least kMinRows, at most kMaxRows.
int ScreenRows();
// What runs when the row count changes under the program (the terminal was resized): called from
// inside the key wait (dos::ReadKey, dos::Idle) once the new count is in ScreenRows(), before the
// screen is shown again. Null: nothing runs. Counts from the moment the handler is set.
using ModeChangeHandler = void (*)();
void SetModeChangeHandler(ModeChangeHandler handler);
// The key wait's check: runs the handler when ScreenRows() differs from the count last seen.
void NoticeModeChange();

// ---- Adapter probes ----------------------------------------------------------------------------
struct DisplayCombination {
  bool confirmed;        // AL came back as 1Ah
  uint8_t activeCode;    // BL: active display code
};
DisplayCombination ReadDisplayCombination();  // int 10h, AX = 1A00h

struct EgaInformation {
  uint16_t bx;  // BH: 0 colour, 1 monochrome; BL: memory size. Unchanged when no EGA answers.
  uint16_t cx;  // feature bits and switch settings. Unchanged when no EGA answers.
};
EgaInformation ReadEgaInformation(uint16_t bxPreset, uint16_t cxPreset);  // int 10h, AH = 12h, BL = 10h

bool VideoStateBufferSize();   // int 10h, AX = 1C00h, CX = 7: true when AL came back as 1Ch
bool EnableVideoAddressing();  // int 10h, AX = 1200h, BL = 32h: true when AL came back as 12h
uint16_t EquipmentList();      // int 11h; bits 4 and 5: initial video mode (3 = monochrome)

// ---- Intensity and blinking --------------------------------------------------------------------
void ToggleIntensityBlinking(uint8_t selector);  // int 10h, AX = 1003h; BL 0 bright backgrounds, 1 blinking
void WriteModeControlRegister(uint8_t value);    // port 3D8h: 09h bright backgrounds, 29h blinking
uint8_t ReadStatusRegister();                    // port 3DAh: bit 3 vertical retrace, bit 0 display inactive
bool BrightBackgrounds();                        // what attribute bit 7 means now (true: bright background)

// ---- Cursor (int 10h, functions 01h, 02h, 03h), page 0 -----------------------------------------
struct CursorState {
  uint8_t row;        // from 0
  uint8_t column;     // from 0
  uint8_t startLine;  // bit 5 set: the cursor is hidden
  uint8_t endLine;
};
// The start line's bit that hides the cursor, and the underline shapes: the cell's last two scan
// lines, of 14 on the monochrome adapter and of 8 on a colour one.
inline constexpr uint8_t kCursorHidden = 0x20;
inline constexpr uint8_t kMonoUnderlineTop = 12, kMonoUnderlineBottom = 13;
inline constexpr uint8_t kColourUnderlineTop = 6, kColourUnderlineBottom = 7;
CursorState ReadCursor();
void SetCursorPosition(uint8_t row, uint8_t column);
void SetCursorType(uint8_t startLine, uint8_t endLine);

// ---- Printer (int 17h, function 02h) for the first printer --------------------------------------
// Bit 7 not busy, bit 5 out of paper, bit 4 selected, bit 3 I/O error; ready is 90h. The port is
// the printer channel's (platform/pc/printer.h): its target's status, asked for at every call.
uint8_t PrinterStatus();
inline constexpr uint8_t kPrinterReady = 0x90;

// ---- Adapter emulation ---------------------------------------------------------------------------
// Which adapter the probes above describe and which mode the program starts in. Read once from the
// environment (VIEWER_ADAPTER, VIEWER_VIDEO_MODE) at start; tests set them directly.
// Adapter names: "vga" (default on a colour terminal), "vga-mono", "mcga", "mcga-mono", "ega",
// "ega-mono", "cga", "mda" (default on a terminal without colours), "none", "unknown".
// A negative videoMode starts in the adapter's own mode (7 on the monochrome adapters, 2 on
// "mcga-mono", else 3). Returns false, changing nothing, for an unknown name or a mode above 255.
bool ConfigureAdapter(std::string_view adapter, int videoMode);
// The name is one of the adapter names above.
bool KnownAdapter(std::string_view adapter);
inline constexpr int kAdapterMode = -1;

// The BIOS at power-on: both text memories blank (20h in attribute 07h), cursor at the top left
// with the underline shape 6..7, attribute bit 7 blinking, a "vga" in mode 3, no mode-change
// handler.
void Init();

}  // namespace bios
