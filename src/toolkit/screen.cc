// The text screen: adapter detection, attribute bit 7, and direct cell output into the text memory.
#include "toolkit/screen.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/bios.h"

namespace screen {

ScreenState state;

namespace {

constexpr int kCells = bios::kTextMemoryBytes / 2;
constexpr uint8_t kBlackAndWhiteMode = 2;
constexpr uint8_t kBlank = 0x20;

// Status register bits of the colour adapter.
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kDisplayInactive = 0x01;

// Adapter probes: the EGA information asked with BL = 10h, and what a monochrome equipment list says.
constexpr uint16_t kEgaInfoBx = 0x0010;
constexpr uint16_t kEgaInfoCx = 0xFFFF;
constexpr uint16_t kEquipmentVideoMask = 0x30;
constexpr uint16_t kEquipmentMono = 0x30;

// Active display codes of the display combination service, 0 to 0Ch; every other code is a CGA.
constexpr std::array<AdapterKind, 13> kDisplayCodes{
    NoDisplay, Mda, Cga, Cga, EgaColour, EgaMono, Cga, VgaMono, VgaColour, Cga, McgaColour, McgaMono, McgaColour,
};

// What the display classes do with attribute bit 7.
constexpr uint8_t kModeControlBright = 0x09;
constexpr uint8_t kModeControlBlinking = 0x29;
constexpr uint8_t kSelectorBright = 0;
constexpr uint8_t kSelectorBlinking = 1;

// Frame characters: top-left, top-right, bottom-left, bottom-right, horizontal, vertical.
struct FrameChars {
  uint8_t topLeft, topRight, bottomLeft, bottomRight, horizontal, vertical;
};
constexpr std::array<FrameChars, 5> kFrameStyles{{
    {0x20, 0x20, 0x20, 0x20, 0x20, 0x20},
    {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3},
    {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA},
    {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA},
    {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3},
}};

// The probes of HasEgaOrVga in their order: the video state service, the enabling of video
// addressing, and the EGA information, which answers by changing CX.
bool (*const kEgaVgaProbes[])() = {
    bios::VideoStateBufferSize,
    bios::EnableVideoAddressing,
    [] { return bios::ReadEgaInformation(kEgaInfoBx, kEgaInfoCx).cx != kEgaInfoCx; },
};

std::array<char, 255> repeated;

// The odd kinds are the monochrome ones.
bool IsMonochromeKind(AdapterKind kind) { return kind % 2 == 1; }

FrameChars FrameFor(FrameStyle style) {
  if (style < kFrameStyles.size()) return kFrameStyles[style];
  const auto ch = static_cast<uint8_t>(style & 0xFF);
  return {ch, ch, ch, ch, ch, ch};
}

// Cells from (col, row) up to the grid's last one included; 0 outside the grid.
int CellsToGridEnd(int col, int row) {
  const long index = (long(row) - 1) * bios::kColumns + (col - 1);
  return index < 0 || index >= kCells ? 0 : int(kCells - index);
}

// Waits until the display is in its vertical retrace or at the very start of a horizontal one. (A PC
// holds interrupts off from the first status read until the cell is stored; there are none here.)
void WaitForRetrace() {
  for (;;) {
    const uint8_t status = bios::ReadStatusRegister();
    if (status & kVerticalRetrace) return;
    if (status & kDisplayInactive) continue;  // a horizontal retrace is under way: wait for the next one
    while (!(bios::ReadStatusRegister() & kDisplayInactive)) {
    }
    return;
  }
}

std::string_view OneChar(const uint8_t& ch) { return {reinterpret_cast<const char*>(&ch), 1}; }

// Runs store(cell, i) on `count` consecutive cells from (col, row), stopping at the grid's end; each
// cell waits for the retrace first when state.snowCheck is set.
template <typename Store>
void ForEachCell(int col, int row, int count, Store store) {
  count = std::min(count, CellsToGridEnd(col, row));
  uint8_t* cell = CellAddress(col, row);
  if (!state.snowCheck) {
    for (int i = 0; i < count; ++i) store(cell + 2 * i, i);
    return;
  }
  for (int i = 0; i < count; ++i) {
    WaitForRetrace();
    store(cell + 2 * i, i);
  }
}

// Copies whole cells: one block copy, or with state.snowCheck cell by cell, each after its retrace wait.
void CopyCells(uint8_t* to, const uint8_t* from, int cells) {
  if (!state.snowCheck) {
    std::memcpy(to, from, std::size_t(cells) * 2);
    return;
  }
  for (int i = 0; i < cells * 2; i += 2) {
    WaitForRetrace();
    std::memcpy(to + i, from + i, 2);
  }
}

void SetAttributeBit7(uint8_t displayClass, bool bright) {
  if (displayClass == kColourWithoutEga) {
    bios::WriteModeControlRegister(bright ? kModeControlBright : kModeControlBlinking);
  } else if (displayClass == kColourWithEga) {
    bios::ToggleIntensityBlinking(bright ? kSelectorBright : kSelectorBlinking);
  }
}

}  // namespace

uint8_t CurrentVideoMode() { return bios::VideoMode(); }

AdapterKind DetectAdapter() {
  const bios::DisplayCombination combination = bios::ReadDisplayCombination();
  if (combination.confirmed) {
    return combination.activeCode < kDisplayCodes.size() ? kDisplayCodes[combination.activeCode] : Cga;
  }
  if (bios::ReadEgaInformation(kEgaInfoBx, kEgaInfoCx).bx == kEgaInfoBx) {
    return (bios::EquipmentList() & kEquipmentVideoMask) == kEquipmentMono ? Mda : Cga;
  }
  const uint8_t monochrome = bios::ReadEgaInformation(kEgaInfoBx, kEgaInfoCx).bx >> 8;
  return monochrome == 0 ? EgaColour : EgaMono;
}

bool IsColourDisplay() {
  if (IsMonochromeKind(DetectAdapter())) return false;
  return CurrentVideoMode() != kBlackAndWhiteMode;
}

bool HasEgaOrVga() {
  return std::any_of(std::begin(kEgaVgaProbes), std::end(kEgaVgaProbes), [](auto probe) { return probe(); });
}

uint8_t ComputeDisplayClass() {
  if (!IsColourDisplay()) return kMonoClass;
  return HasEgaOrVga() ? kColourWithEga : kColourWithoutEga;
}

void InitTextScreen() {
  state.displayClass = 1;
  if (CurrentVideoMode() == bios::kMonoTextMode) {
    state.videoBase = bios::kMonoSegment;
    state.snowCheck = false;
  } else {
    state.videoBase = bios::kColourSegment;
    state.snowCheck = !HasEgaOrVga();
  }
}

Attr MakeAttr(uint8_t fg, uint8_t bg) { return static_cast<Attr>(bg * 16 + fg); }

uint8_t* CellAddress(int col, int row) {
  return bios::TextMemory(state.videoBase) + (kCells - CellsToGridEnd(col, row)) * 2;
}

// The stores capture by value, so that the loops do not reload what a cell store might alias.
void WriteText(int col, int row, Attr attr, std::string_view text) {
  const char* chars = text.data();
  ForEachCell(col, row, static_cast<int>(text.size()), [chars, attr](uint8_t* cell, int i) {
    cell[0] = static_cast<uint8_t>(chars[i]);
    cell[1] = attr;
  });
}

void WriteChars(int col, int row, std::string_view text) {
  const char* chars = text.data();
  ForEachCell(col, row, static_cast<int>(text.size()),
              [chars](uint8_t* cell, int i) { cell[0] = static_cast<uint8_t>(chars[i]); });
}

void WriteAttrs(int col, int row, Attr attr, uint16_t count) {
  ForEachCell(col, row, count, [attr](uint8_t* cell, int) { cell[1] = attr; });
}

void WriteCentred(int x1, int x2, int row, Attr attr, std::string_view text) {
  text = text.substr(0, bios::kColumns);
  const int width = x2 - x1 + 1;
  const int length = static_cast<int>(text.size());
  const int start = length >= width ? x1 : x1 + (width - length) / 2;
  WriteText(start, row, attr, text);
}

void WriteCentred(int x1, int x2, int row, uint8_t fg, uint8_t bg, std::string_view text) {
  WriteCentred(x1, x2, row, MakeAttr(fg, bg), text);
}

void PaintRect(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg) {
  const auto width = static_cast<uint16_t>(std::max(x2 - x1 + 1, 0));
  for (int row = y1; row <= y2; ++row) WriteAttrs(x1, row, MakeAttr(fg, bg), width);
}

void ClearRect(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg) {
  x2 = std::min(x2, bios::kColumns);
  const auto width = static_cast<uint8_t>(std::clamp(x2 - x1 + 1, 0, 255));
  for (int row = y1; row <= y2; ++row) WriteText(x1, row, MakeAttr(fg, bg), RepeatCharInRow(kBlank, width));
}

void DrawFrame(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, FrameStyle style) {
  const FrameChars f = FrameFor(style);
  const Attr attr = MakeAttr(fg, bg);
  const auto inner = static_cast<uint8_t>(std::clamp(x2 - x1 - 1, 0, 255));
  WriteText(x1, y1, attr, OneChar(f.topLeft));
  WriteText(x1 + 1, y1, attr, RepeatCharInRow(f.horizontal, inner));
  WriteText(x2, y1, attr, OneChar(f.topRight));
  for (int row = y1 + 1; row <= y2 - 1; ++row) {
    WriteText(x1, row, attr, OneChar(f.vertical));
    WriteText(x2, row, attr, OneChar(f.vertical));
  }
  WriteText(x1, y2, attr, OneChar(f.bottomLeft));
  WriteText(x1 + 1, y2, attr, RepeatCharInRow(f.horizontal, inner));
  WriteText(x2, y2, attr, OneChar(f.bottomRight));
}

void DrawPanel(int x1, int y1, int x2, int y2, uint8_t fg, uint8_t bg, FrameStyle style) {
  ClearRect(x1, y1, x2, y2, fg, bg);
  DrawFrame(x1 + 1, y1, x2 - 1, y2, fg, bg, style);
}

void WriteCells(int col, int row, const uint8_t* cells, int count) {
  CopyCells(CellAddress(col, row), cells, std::clamp(count, 0, CellsToGridEnd(col, row)));
}

void ReadCells(int col, int row, uint8_t* cells, int count) {
  CopyCells(cells, CellAddress(col, row), std::clamp(count, 0, CellsToGridEnd(col, row)));
}

std::string_view RepeatChar(uint8_t ch, uint8_t count) {
  std::memset(repeated.data(), ch, count);
  return {repeated.data(), count};
}

std::string_view RepeatCharInRow(uint8_t ch, uint8_t count) {
  return RepeatChar(ch, count > bios::kColumns ? 1 : count);
}

void SetBrightBackground(uint8_t displayClass) { SetAttributeBit7(displayClass, true); }
void SetBlinking(uint8_t displayClass) { SetAttributeBit7(displayClass, false); }

}  // namespace screen
