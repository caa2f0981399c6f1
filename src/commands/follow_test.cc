// Tests of the references on the page: ] and [ select, Enter follows, Back returns through the
// places that jumps left.
#include "commands/follow.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "document/references.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/display.h"
#include "toolkit/input.h"
#include "view/page.h"
#include "view/history.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::StartViewer;

constexpr Key kNext{']'}, kPrevious{'['}, kEnter{input::kEnter}, kBack{input::kBackspace};

// Three sections: One from line 1, Two from line 40, Three from line 80, 120 lines in all.
// References 0 and 1 on line 2, 2 on line 5, 3 on line 60 (a link), 4 on line 100.
std::string Fixture() {
  std::string source = "@title Refs\n@text\n";
  for (int n = 1; n <= 120; ++n) {
    if (n == 1) source += "@section One\n";
    if (n == 40) source += "@section Two\n";
    if (n == 80) source += "@section Three\n";
    if (n == 2) {
      source += "see {see Three}the third{/see} and {see two}the second{/see}\n";
    } else if (n == 5) {
      source += "  {b}back to {see One}the first{/see}{/b}\n";
    } else if (n == 60) {
      source += "the {url https://example.org/docs}manual on line{/url} sixty\n";
    } else if (n == 100) {
      source += "{see Two}two again{/see}\n";
    } else {
      source += "Line " + std::to_string(n) + "\n";
    }
  }
  return source;
}

class FollowTest : public testing::Test {
 protected:
  void SetUp() override { StartViewer(Fixture()); }
  void TearDown() override { document::builtInPackage = {}; }
};

// Runs the main loop over the keys, all pushed at once, so that a command that reads keys of its
// own (a prompt, the menu) gets them.
void PressAll(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (key.extended) {
      headless::PushExtended(key.code);
    } else {
      headless::PushKey(key.code);
    }
  }
  Press({});
}

// The bottom row begins with the text.
bool BottomRowStartsWith(const std::string& text) { return harness::Trimmed(25).starts_with(text); }

// The attributes of row r from column `col`, `count` of them.
std::string AttrsAt(int col, int row, int count) {
  std::string attrs;
  for (int c = col; c < col + count; ++c) attrs += static_cast<char>(headless::AttrAt(c, row));
  return attrs;
}

struct SelectCase {
  const char* name;
  int startTop;
  std::vector<Key> keys;
  int selected;
  int topLine;
};

class SelectTest : public FollowTest, public testing::WithParamInterface<SelectCase> {};

TEST_P(SelectTest, SelectsOnTheScreenAndMovesThePageOnlyWhenNoneIsLeft) {
  const SelectCase& c = GetParam();
  view.topLine = static_cast<uint16_t>(c.startTop);
  PressAll(c.keys);
  EXPECT_EQ(view.selectedReference, c.selected);
  EXPECT_EQ(view.topLine, c.topLine);
}

INSTANTIATE_TEST_SUITE_P(
    Keys, SelectTest,
    testing::Values(SelectCase{"NextSelectsTheFirstOnTheScreen", 1, {kNext}, 0, 1},
                    SelectCase{"NextGoesOnInTheLine", 1, {kNext, kNext}, 1, 1},
                    SelectCase{"NextGoesOnToTheNextLine", 1, {kNext, kNext, kNext}, 2, 1},
                    // None left on lines 1 to 23: line 60 comes up as the last text row.
                    SelectCase{"NextMovesToTheNextBelow", 1, {kNext, kNext, kNext, kNext}, 3, 38},
                    SelectCase{"NextFromAScreenWithoutReferences", 10, {kNext}, 3, 38},
                    SelectCase{"NextAtTheLastStays", 98, {kNext, kNext}, 4, 98},
                    SelectCase{"PreviousSelectsTheLastOnTheScreen", 1, {kPrevious}, 2, 1},
                    SelectCase{"PreviousGoesBack", 1, {kPrevious, kPrevious}, 1, 1},
                    SelectCase{"PreviousAtTheFirstStays", 1, {kNext, kPrevious}, 0, 1},
                    // None above on the screen: line 60 comes down to the first text row.
                    SelectCase{"PreviousMovesToThePreviousAbove", 90, {kPrevious, kPrevious}, 3, 60},
                    SelectCase{"ASelectionOffTheScreenCountsAsNone", 1, {kNext, Extended(input::kPgDn), kNext}, 3, 38}),
    [](const testing::TestParamInfo<SelectCase>& info) { return std::string(info.param.name); });

TEST_F(FollowTest, TheSelectedReferenceShowsInItsOwnAttributeAndTellsWhereItLeads) {
  Press({kNext});
  // Line 2 on row 3: "see ", the selected "the third", " and ", the other reference.
  EXPECT_EQ(AttrsAt(1, 3, 4), std::string(4, char(schemes::state.scheme.text)));
  EXPECT_EQ(AttrsAt(5, 3, 9), std::string(9, char(schemes::state.selectedAttr)));
  EXPECT_EQ(AttrsAt(19, 3, 10), std::string(10, char(schemes::state.referenceAttr)));
  EXPECT_NE(harness::Trimmed(25).find("\x15-Three"), std::string::npos) << harness::Trimmed(25);
  Press({Extended(input::kDown)});  // the note goes with the next key
  EXPECT_EQ(harness::Trimmed(25).find("Three"), std::string::npos);
  view.topLine = 50;
  Press({kNext});
  EXPECT_NE(harness::Trimmed(25).find("https://example.org/docs"), std::string::npos) << harness::Trimmed(25);
}

// The page marks a link's cells for a terminal that opens it; a pop-up over them hides the mark.
TEST_F(FollowTest, ALinksCellsOnThePageAreMarkedForTheTerminal) {
  view.topLine = 50;
  page::DrawPage();
  const platform::backend::Frame frame = platform::display::CurrentFrame();
  ASSERT_EQ(frame.linkCount, 1);
  EXPECT_EQ(frame.links[0], (platform::backend::LinkMark{11, 4, 14, "https://example.org/docs"}));
  Press({{'I'}});  // the information pop-up stands over it while it waits for a key
  EXPECT_EQ(platform::display::CurrentFrame().linkCount, 0);
}

TEST_F(FollowTest, EnterFollowsToTheSectionsStartAndBackReturnsToTheExactView) {
  view.sideOffset = 2;
  Press({kNext, kNext, kEnter});
  EXPECT_EQ(view.topLine, 40);
  EXPECT_EQ(view.selectedReference, -1);
  EXPECT_EQ(harness::Trimmed(2), "\xAE" "e 40");  // line 40, two columns hidden
  Press({kBack});
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(view.sideOffset, 2);
  EXPECT_EQ(view.selectedReference, 1);
  Press({kEnter});  // the reference is selected again: Enter follows it once more
  EXPECT_EQ(view.topLine, 40);
}

TEST_F(FollowTest, EnterOnALinkShowsItsAddressToOpenFromTheTerminal) {
  view.topLine = 50;
  Press({kNext, kEnter, {' '}});  // the blank is the key that the message waits for
  EXPECT_EQ(view.topLine, 50);
  EXPECT_EQ(history::Count(), 0);
}

TEST_F(FollowTest, TheLinksMessageWaitsForAKey) {
  view.topLine = 50;
  Press({kNext, kEnter});
  EXPECT_TRUE(BottomRowStartsWith("  Open it from your terminal: https://example.org/docs.  Press any key.")) << harness::Trimmed(25);
}

// A click where the screen shows a reference's text follows it, as ] to it and Enter would; Back
// returns; a click beside it does nothing.
TEST_F(FollowTest, AClickOnAReferencesTextFollowsIt) {
  const int third = static_cast<int>(headless::RowText(3).find("the third")) + 1;
  const int second = static_cast<int>(headless::RowText(3).find("the second")) + 1;
  for (const int col : {third - 1, third + 9, second + 10}) headless::PushClick(col, 3);
  Press({});
  EXPECT_EQ(view.topLine, 1) << "clicks beside the references";
  headless::PushClick(third + 8, 3);
  Press({});
  EXPECT_EQ(view.topLine, 80);
  Press({kBack});
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(view.selectedReference, 0);
  headless::PushClick(second, 3);
  Press({});
  EXPECT_EQ(view.topLine, 40);
}

TEST_F(FollowTest, AClickOnALinkShowsItsAddress) {
  view.topLine = 50;
  page::DrawPage();
  headless::PushClick(static_cast<int>(headless::RowText(12).find("manual")) + 1, 12);
  Press({});
  EXPECT_TRUE(BottomRowStartsWith("  Open it from your terminal: https://example.org/docs.  Press any key.")) << harness::Trimmed(25);
}

// Enter right after a search repeats it, whatever is selected; a selection made after the search
// ends that.
TEST_F(FollowTest, EnterRepeatsASearchUntilAReferenceIsSelected) {
  Press({kNext});
  std::vector<Key> keys{{'F'}};
  for (char c : std::string("the second")) keys.push_back({static_cast<uint8_t>(c)});
  keys.insert(keys.end(), {kEnter, kEnter});  // the text, then global
  PressAll(keys);
  ASSERT_EQ(view.topLine, 1);  // the hit on line 2
  Press({kEnter});             // a repeat, which finds nothing more; no reference followed
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(view.selectedReference, 0);
  Press({kNext, kEnter});
  EXPECT_EQ(view.topLine, 40);
}

TEST_F(FollowTest, BackWithNothingToGoBackToSaysSo) {
  Press({kBack});
  EXPECT_TRUE(BottomRowStartsWith("  There is no earlier place to go back to.  Press any key.")) << harness::Trimmed(25);
  EXPECT_EQ(view.topLine, 1);
}

struct JumpCase {
  const char* name;
  int startTop;
  std::vector<Key> keys;
  int topLine;  // where the jump goes; Back returns to startTop
};

class JumpTest : public FollowTest, public testing::WithParamInterface<JumpCase> {};

TEST_P(JumpTest, BackReturnsToTheViewThatTheJumpLeft) {
  const JumpCase& c = GetParam();
  view.topLine = static_cast<uint16_t>(c.startTop);
  PressAll(c.keys);
  EXPECT_EQ(view.topLine, c.topLine);
  EXPECT_EQ(history::Count(), 1);
  Press({kBack});
  EXPECT_EQ(view.topLine, c.startTop);
  EXPECT_EQ(history::Count(), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Jumps, JumpTest,
    testing::Values(JumpCase{"FollowedReference", 1, {kNext, kEnter}, 80},
                    JumpCase{"Home", 50, {Extended(input::kHome)}, 1},
                    JumpCase{"End", 50, {Extended(input::kEnd)}, 98},
                    JumpCase{"PagerHome", 50, {{'<'}}, 1},
                    JumpCase{"PagerEnd", 50, {{'>'}}, 98},
                    JumpCase{"NextSection", 50, {{'+'}}, 80},
                    JumpCase{"SectionStart", 50, {{'-'}}, 40},
                    JumpCase{"MenuSection", 50, {{'M'}, Extended(input::kDown), kEnter}, 40},
                    JumpCase{"Search", 1, {{'F'}, {'s'}, {'i'}, {'x'}, {'t'}, kEnter, kEnter}, 50}),
    [](const testing::TestParamInfo<JumpCase>& info) { return std::string(info.param.name); });

TEST_F(FollowTest, MovesThatAreNoJumpsAndJumpsThatDoNotMoveLeaveNoPlace) {
  Press({Extended(input::kHome), {'-'}, Extended(input::kPgDn), Extended(input::kDown), kNext});
  // Home at line 1 and - at the top of section One do not move; PgDn and Down are no jumps.
  EXPECT_EQ(history::Count(), 0);
}

TEST_F(FollowTest, BackKeepsTheLatestFiftyPlaces) {
  for (int i = 0; i < 30; ++i) Press({Extended(input::kEnd), Extended(input::kHome)});
  EXPECT_EQ(history::Count(), history::kMaxPlaces);
  std::vector<int> tops;
  for (int i = 0; i < history::kMaxPlaces; ++i) {
    Press({kBack});
    tops.push_back(view.topLine);
  }
  EXPECT_EQ(tops.front(), 98);
  EXPECT_EQ(tops[1], 1);
  EXPECT_EQ(tops.back(), 1);
  Press({kBack});
  EXPECT_TRUE(BottomRowStartsWith("  There is no earlier place to go back to.  Press any key.")) << harness::Trimmed(25);
}

}  // namespace
