// The BIOS and display hardware of an emulated PC: two text memories, the mode byte, the adapter's
// answers to the probes, the cursor and the meaning of attribute bit 7.
#include "platform/pc/bios.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/backend.h"

namespace bios {

namespace {

// How one kind of adapter answers the probes.
struct AdapterProfile {
  std::string_view name;
  bool combinationConfirmed;  // int 10h, 1A00h answered (VGA or MCGA BIOS)
  uint8_t activeCode;         // its active display code
  bool egaAnswers;            // int 10h, 12h/10h changes BX and CX (EGA or VGA)
  uint8_t egaMonochrome;      // BH of that answer
  bool videoStateConfirmed;   // int 10h, 1C00h answered (VGA)
  bool addressingConfirmed;   // int 10h, 1200h/32h answered (VGA or MCGA)
  uint8_t equipmentVideo;     // bits 4-5 of the equipment list: 0 EGA/VGA, 2 colour 80x25, 3 mono
  uint8_t ownMode;            // the mode it starts in
};

// "none" and "unknown" are VGA BIOSes that report no display, or one the detection cannot name.
constexpr std::array<AdapterProfile, 10> kAdapters{{
    {"vga", true, 0x08, true, 0, true, true, 2, 3},
    {"vga-mono", true, 0x07, true, 1, true, true, 3, 7},
    {"mcga", true, 0x0C, false, 0, false, true, 2, 3},
    {"mcga-mono", true, 0x0B, false, 0, false, true, 2, 2},
    {"ega", false, 0, true, 0, false, false, 2, 3},
    {"ega-mono", false, 0, true, 1, false, false, 3, 7},
    {"cga", false, 0, false, 0, false, false, 2, 3},
    {"mda", false, 0, false, 0, false, false, 3, 7},
    {"none", true, 0x00, true, 0, true, true, 0, 3},
    {"unknown", true, 0x02, true, 0, true, true, 2, 3},
}};

constexpr uint8_t kEgaMemory256K = 3;            // BL of the EGA information
constexpr uint16_t kEgaSwitches = 0x0009;        // CX: no feature bits, switches of an enhanced display
constexpr uint8_t kBlankCell[2] = {0x20, 0x07};
constexpr uint8_t kVerticalRetrace = 0x08;
constexpr uint8_t kDisplayInactive = 0x01;
constexpr uint8_t kModeControlBlink = 0x20;
constexpr CursorState kColourUnderline{0, 0, 6, 7};
constexpr CursorState kMonoUnderline{0, 0, 11, 12};

// One blank cell, then the blanked part copied onto what follows it, doubling.
void Blank(std::array<uint8_t, kTextMemoryBytes>& memory) {
  std::memcpy(memory.data(), kBlankCell, sizeof kBlankCell);
  for (std::size_t done = sizeof kBlankCell; done < memory.size(); done *= 2) {
    std::memcpy(memory.data() + done, memory.data(), std::min(done, memory.size() - done));
  }
}

// The text memories, zero in the program's image (so that they cost no bytes of the file), each
// blanked when it is first reached after Init: the memory of a mode that is never used is never
// written. Page-aligned, so that each takes no more pages than its cells need; the flags apart
// from them, so that Init writes none of their pages.
alignas(4096) std::array<uint8_t, kTextMemoryBytes> monoMemory;
alignas(4096) std::array<uint8_t, kTextMemoryBytes> colourMemory;
bool monoBlanked = false;
bool colourBlanked = false;

std::array<uint8_t, kTextMemoryBytes>& MemoryOf(uint16_t segment) {
  return segment == kMonoSegment ? monoMemory : colourMemory;
}
bool& BlankedFlagOf(uint16_t segment) { return segment == kMonoSegment ? monoBlanked : colourBlanked; }

void BlankMemoryOf(uint16_t segment) {
  Blank(MemoryOf(segment));
  BlankedFlagOf(segment) = true;
}

const AdapterProfile* adapter = &kAdapters[0];
uint8_t videoMode = 3;
CursorState cursor = kColourUnderline;
bool brightBackgrounds = false;
ModeChangeHandler modeChangeHandler = nullptr;
int knownRows = kMinRows;

const AdapterProfile* FindAdapter(std::string_view name) {
  const auto* found = std::find_if(kAdapters.begin(), kAdapters.end(),
                                   [name](const AdapterProfile& a) { return a.name == name; });
  return found == kAdapters.end() ? nullptr : found;
}

}  // namespace

void Init() {
  monoBlanked = false;
  colourBlanked = false;
  adapter = &kAdapters[0];
  videoMode = adapter->ownMode;
  cursor = kColourUnderline;
  brightBackgrounds = false;
  modeChangeHandler = nullptr;
  knownRows = ScreenRows();
}

uint8_t* TextMemory(uint16_t segment) {
  if (!BlankedFlagOf(segment)) BlankMemoryOf(segment);
  return MemoryOf(segment).data();
}

uint8_t* ShownTextMemory() { return TextMemory(videoMode == kMonoTextMode ? kMonoSegment : kColourSegment); }

uint8_t VideoMode() { return videoMode; }

// Like a BIOS mode set: the mode's memory blanked, the cursor home in the mode's own shape, and
// attribute bit 7 back to blinking. The row count stays the terminal's.
void SetTextMode(uint8_t mode, bool /*font8x8*/) {
  videoMode = mode;
  BlankMemoryOf(mode == kMonoTextMode ? kMonoSegment : kColourSegment);
  cursor = mode == kMonoTextMode ? kMonoUnderline : kColourUnderline;
  brightBackgrounds = false;
}

int ScreenRows() { return std::clamp(platform::backend::Rows(), kMinRows, kMaxRows); }

void SetModeChangeHandler(ModeChangeHandler handler) {
  modeChangeHandler = handler;
  knownRows = ScreenRows();
}

void NoticeModeChange() {
  const int rows = ScreenRows();
  if (rows == knownRows) return;
  knownRows = rows;
  if (modeChangeHandler != nullptr) modeChangeHandler();
}

DisplayCombination ReadDisplayCombination() {
  return {adapter->combinationConfirmed, adapter->combinationConfirmed ? adapter->activeCode : uint8_t{0}};
}

EgaInformation ReadEgaInformation(uint16_t bxPreset, uint16_t cxPreset) {
  if (!adapter->egaAnswers) return {bxPreset, cxPreset};
  return {static_cast<uint16_t>(adapter->egaMonochrome << 8 | kEgaMemory256K), kEgaSwitches};
}

bool VideoStateBufferSize() { return adapter->videoStateConfirmed; }
bool EnableVideoAddressing() { return adapter->addressingConfirmed; }
uint16_t EquipmentList() { return static_cast<uint16_t>(adapter->equipmentVideo << 4); }

void ToggleIntensityBlinking(uint8_t selector) { brightBackgrounds = selector == 0; }
void WriteModeControlRegister(uint8_t value) { brightBackgrounds = (value & kModeControlBlink) == 0; }
uint8_t ReadStatusRegister() { return kVerticalRetrace | kDisplayInactive; }
bool BrightBackgrounds() { return brightBackgrounds; }

CursorState ReadCursor() { return cursor; }

void SetCursorPosition(uint8_t row, uint8_t column) {
  cursor.row = row;
  cursor.column = column;
}

void SetCursorType(uint8_t startLine, uint8_t endLine) {
  cursor.startLine = startLine;
  cursor.endLine = endLine;
}

bool KnownAdapter(std::string_view name) { return FindAdapter(name) != nullptr; }

bool ConfigureAdapter(std::string_view name, int mode) {
  const AdapterProfile* found = FindAdapter(name);
  if (found == nullptr || mode > 255) return false;
  adapter = found;
  videoMode = mode < 0 ? found->ownMode : static_cast<uint8_t>(mode);
  return true;
}

}  // namespace bios
