// Tests of the current hit's attribute: apart from the found text and from every text attribute of
// each scheme, in colour and on a monochrome display.
#include "view/hit_marks.h"

#include <gtest/gtest.h>

#include <string>

#include "commands/search.h"
#include "toolkit/screen.h"
#include "view/schemes.h"
#include "viewer_testing.h"

namespace {

void ExpectApart(uint8_t current, uint8_t other, bool colour, const std::string& what) {
  EXPECT_NE(current, other) << what;
  if (colour) {
    EXPECT_NE(current >> 4, other >> 4) << what << ": the same background";
  }
}

void ExpectCurrentApartOnEveryScheme(bool colour) {
  const uint8_t found = search::state.foundAttr;
  for (int n = 0; n < schemes::kSchemeCount; ++n) {
    schemes::SelectScheme(n);
    const schemes::ColourScheme& scheme = schemes::state.scheme;
    const uint8_t current = hit_marks::CurrentHitAttr(scheme, found, colour);
    const std::string name = "scheme " + std::to_string(n);
    ExpectApart(current, found, colour, name + ", found");
    ExpectApart(current, scheme.text, colour, name + ", text");
    ExpectApart(current, scheme.bold, colour, name + ", bold");
    ExpectApart(current, scheme.italic, colour, name + ", italic");
    ExpectApart(current, scheme.underline, colour, name + ", underline");
  }
}

TEST(CurrentHitAttrTest, StandsApartOnEverySchemeInColour) {
  viewer_testing::StartViewer("@title Colours\n@text\nline\n");
  ASSERT_TRUE(screen::IsColourDisplay());
  ExpectCurrentApartOnEveryScheme(true);
  schemes::SelectScheme(0);
  EXPECT_EQ(hit_marks::CurrentHitAttr(schemes::state.scheme, search::state.foundAttr, true), 0xE0);  // black on yellow
}

TEST(CurrentHitAttrTest, StandsApartOnEverySchemeOnAMonochromeDisplay) {
  viewer_testing::StartViewer("@title Colours\n@text\nline\n", 25, "mda", 7);
  ASSERT_FALSE(screen::IsColourDisplay());
  ExpectCurrentApartOnEveryScheme(false);
  schemes::SelectScheme(0);
  EXPECT_EQ(hit_marks::CurrentHitAttr(schemes::state.scheme, search::state.foundAttr, false), 0x78);  // reverse, bright
}

// A document's own scheme that takes the first light backgrounds for itself.
TEST(CurrentHitAttrTest, TakesABackgroundThatTheDocumentsOwnSchemeLeavesFree) {
  viewer_testing::StartViewer("@title Colours\n@own-scheme 70 E0 A0 D1 C2\n@text\nline\n");
  ExpectCurrentApartOnEveryScheme(true);
  schemes::SelectScheme(1);
  EXPECT_EQ(hit_marks::CurrentHitAttr(schemes::state.scheme, search::state.foundAttr, true), 0xB0);
}

}  // namespace
