// The colour schemes and the fixed attributes of marked text and messages.
#pragma once

#include <cstdint>

namespace schemes {

struct ColourScheme {
  uint8_t text;
  uint8_t bold;
  uint8_t italic;
  uint8_t underline;
  uint8_t statusBar;
};

inline constexpr int kSchemeCount = 19;

extern ColourScheme scheme;  // the current scheme
extern uint8_t markedAttr;
extern uint8_t messageAttr;

// Makes scheme n (0..18) current; scheme 1 comes from the document header, and scheme 0 on a
// monochrome display uses the monochrome italic and underline.
void SelectScheme(int n);
void DeriveMessageAttr();

}  // namespace schemes
