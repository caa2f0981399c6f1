// The colour schemes and the fixed attributes of marked text and messages.
#pragma once

#include <cstdint>

#include "document/format.h"

namespace schemes {

struct ColourScheme {
  uint8_t text;
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint8_t statusBar;
};

inline constexpr int kSchemeCount = document::kSchemeCount;

struct SchemeState {
  ColourScheme scheme;  // the current scheme
  uint8_t markedAttr = 0x70;
  uint8_t messageAttr = 0x1F;
};
extern SchemeState state;

// Makes scheme n (0..18) current; scheme 1 comes from the document header, and scheme 0 on a
// monochrome display uses the monochrome italic and underline.
void SelectScheme(int n);
void DeriveMessageAttr();

}  // namespace schemes
