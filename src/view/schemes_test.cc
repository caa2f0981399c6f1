// Tests of the attributes of references in every colour scheme.
#include "view/schemes.h"

#include <gtest/gtest.h>

#include <array>

#include "harness.h"

namespace {

// The reference attribute of each scheme, 0 to 18 (scheme 1 with the packer's own colours): a
// hue that none of the scheme's text attributes has, light on dark and dark on light backgrounds.
constexpr std::array<uint8_t, 19> kReferenceAttrs{0x0B, 0x0D, 0x0B, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D, 0x0D,
                                                  0x1B, 0x1D, 0x1D, 0x1D, 0x1D, 0x90, 0x50, 0x8D, 0xF5};

TEST(ReferenceAttr, ReadsOnEverySchemeInAHueOfItsOwn) {
  harness::UsePackage("@text\nx\n");
  harness::StartClean();
  for (int n = 0; n < schemes::kSchemeCount; ++n) {
    schemes::SelectScheme(n);
    const schemes::ColourScheme& scheme = schemes::state.scheme;
    const uint8_t reference = schemes::state.referenceAttr;
    EXPECT_EQ(reference, kReferenceAttrs[n]) << n;
    EXPECT_EQ(reference >> 4, scheme.text >> 4) << n;
    for (uint8_t attr : {scheme.text, scheme.bold, scheme.italic, scheme.underline}) EXPECT_NE(reference & 7, attr & 7) << n;
    EXPECT_EQ(schemes::state.selectedAttr, uint8_t((reference & 0x0F) << 4 | reference >> 4)) << n;
  }
}

TEST(ReferenceAttr, OnAMonochromeDisplayUnderlinedAndTheSelectedOneReversed) {
  harness::UsePackage("@text\nx\n");
  harness::StartClean(25, "mda", 7);
  for (int n : {0, 10, 18}) {
    schemes::SelectScheme(n);
    EXPECT_EQ(schemes::state.referenceAttr, 0x01) << n;
    EXPECT_EQ(schemes::state.selectedAttr, 0x70) << n;
  }
}

}  // namespace
