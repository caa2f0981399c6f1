// Where the reader is: top line, sideways offset, the marked block and the saved position.
#pragma once

#include <cstdint>

namespace viewer {

struct ViewState {
  uint16_t topLine = 0;
  uint8_t sideOffset = 0;  // 0 to 193
  bool blockOn = false;
  bool blockGrowing = false;
  uint16_t blockAnchor = 0;
  uint16_t blockFirst = 0;
  uint16_t blockLast = 0;
  uint16_t savedTop = 0;  // 0: nothing saved
  uint8_t savedOffset = 0;
};

extern ViewState view;

}  // namespace viewer
