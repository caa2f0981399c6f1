// Where the reader is: top line, sideways offset, the marked block and the saved position, and
// what follows from them on the current screen.
#pragma once

#include <cstdint>

namespace view_state {

// Right and Tab step sideways only from kLastStepOffset or below; Tab steps kWideStep columns.
inline constexpr uint8_t kLastStepOffset = 185;
inline constexpr uint8_t kWideStep = 8;
inline constexpr uint8_t kMaxSideOffset = kLastStepOffset + kWideStep;

struct ViewState {
  uint16_t topLine = 0;
  uint8_t sideOffset = 0;  // 0 to kMaxSideOffset
  bool blockOn = false;
  bool blockGrowing = false;
  uint16_t blockAnchor = 0;
  uint16_t blockFirst = 0;
  uint16_t blockLast = 0;
  uint16_t savedTop = 0;  // 0: nothing saved
  uint8_t savedOffset = 0;
  int16_t selectedReference = -1;  // the reference selected on the page (its index), -1 for none
};

extern ViewState view;

// The view at program start.
void InitViewState();

// Lines a page moves: one less than the text window shows, so one line stays in view.
int PageStep();
int LastVisibleLine();
// The highest topLine the paging keys go to: the last line then stands on the last text row.
int LastTopLine();
// Lets a growing marked block follow the last visible line; run after every change of topLine.
void UpdateBlock();
// The section that holds topLine, 1 to sectionStartCount; 0 before the first section or without
// sections.
int CurrentSectionIndex();
// The last line of section k (1 to sectionStartCount): the line before the next section's start, or
// the document's last line.
int SectionLast(int k);
// The first and last line of the section that holds topLine; lines before the first section
// count as section 1.
int CurrentSectionFirst();
int CurrentSectionLast();

}  // namespace view_state
