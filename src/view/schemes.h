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
  uint8_t referenceAttr = 0x0B;  // the text of a reference or link, as SelectScheme chooses it
  uint8_t selectedAttr = 0xB0;   // the selected one's
};
extern SchemeState state;

// Makes scheme n (0..18) current; scheme 1 comes from the document header, and scheme 0 on a
// monochrome display uses the monochrome italic and underline. The attributes of references follow
// the scheme.
void SelectScheme(int n);
// A reference's attribute in a scheme on a colour display: on the text's background, light on a
// dark one and dark on a light one, in a hue that neither the background nor the scheme's text,
// bold, italic or underline has. The selected reference takes the same two colours swapped.
uint8_t ReferenceAttr(const ColourScheme& scheme);
uint8_t SelectedAttr(uint8_t referenceAttr);
void DeriveMessageAttr();

}  // namespace schemes
