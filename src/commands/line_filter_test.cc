// Tests of the filter: the lines it shows and marks, the bottom row, the moves over the filtered
// lines, the section, and the ways back to the whole document.
#include "commands/line_filter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "commands/find_as_you_type.h"
#include "commands/search.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "toolkit/input.h"
#include "view/page.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;

constexpr int kBottomRow = 25;

// 100 lines "Line N", every third of them ending in " tri"; sections start at lines 1, 10 and 20.
std::string Fixture() {
  std::string source = "@title Filter\n@text\n";
  for (int n = 1; n <= 100; ++n) {
    if (n == 1) source += "@section One\n";
    if (n == 10) source += "@section Two\n";
    if (n == 20) source += "@section Three\n";
    source += "Line " + std::to_string(n) + (n % 3 == 0 ? " tri" : "") + "\n";
  }
  return source;
}

// Runs the main loop over the keys until they run out.
void Keys(std::string_view keys) {
  headless::PushText(keys);
  Press({});
}

// & and the keys at its prompt, all at once: the prompt ends when they run out.
void TypeFilter(std::string_view keys) { Keys("&" + std::string(keys)); }

void StartFiltered(std::string_view keys = "tri\r") {
  viewer_testing::StartViewer(Fixture());
  TypeFilter(keys);
}

// The line numbers that the text rows show, from the rows' text.
std::vector<int> ShownLines() {
  std::vector<int> lines;
  for (int row = 2; row < kBottomRow; ++row) {
    const std::string text = harness::Trimmed(row);
    if (text.starts_with("Line ")) lines.push_back(std::stoi(text.substr(5)));
  }
  return lines;
}

std::vector<int> Thirds(int first, int count) {
  std::vector<int> lines;
  for (int i = 0; i < count; ++i) lines.push_back(first + 3 * i);
  return lines;
}

TEST(LineFilterTest, ShowsOnlyTheLinesThatHoldTheTextWithTheHitsMarked) {
  StartFiltered("tri");
  EXPECT_EQ(ShownLines(), Thirds(3, 23));
  EXPECT_TRUE(harness::Trimmed(kBottomRow).starts_with(" Filter: tri"));
  EXPECT_TRUE(harness::Trimmed(kBottomRow).ends_with("33 of 100 lines"));
  // "Line 3 tri": the hit in columns 8 to 10, in the found attribute; the rest as the text.
  for (int col = 1; col <= 12; ++col) {
    const bool hit = col >= 8 && col <= 10;
    EXPECT_EQ(headless::AttrAt(col, 2) == search::state.foundAttr, hit) << "column " << col;
  }
  StartFiltered("tri\r");
  EXPECT_TRUE(line_filter::Filtering());
  EXPECT_EQ(headless::RowText(kBottomRow), " Filter: tri, 33 of 100 lines" + std::string(51, ' '));
  EXPECT_EQ(ShownLines(), Thirds(3, 23));
}

struct MoveCase {
  const char* name;
  std::vector<Key> keys;
  int firstShown;  // the line on the top text row afterwards
};

void PrintTo(const MoveCase& c, std::ostream* out) { *out << c.name; }

class FilteredMovesTest : public testing::TestWithParam<MoveCase> {};

// 33 lines are filtered, 23 show: the top can be the 1st to the 11th of them (line 3 to line 33).
TEST_P(FilteredMovesTest, GoOverTheFilteredLines) {
  StartFiltered();
  for (const Key& key : GetParam().keys) Press({key});
  const std::vector<int> shown = ShownLines();
  ASSERT_FALSE(shown.empty());
  EXPECT_EQ(shown.front(), GetParam().firstShown);
  EXPECT_EQ(shown, Thirds(shown.front(), std::min<int>(23, (99 - shown.front()) / 3 + 1)));
  EXPECT_TRUE(line_filter::Filtering());
}

INSTANTIATE_TEST_SUITE_P(
    Keys, FilteredMovesTest,
    testing::Values(MoveCase{"Down", {Extended(input::kDown)}, 6}, MoveCase{"Space", {Key{' '}}, 6},
                    MoveCase{"DownThenUp", {Extended(input::kDown), Extended(input::kDown), Key{'k'}}, 6},
                    MoveCase{"UpAtTheTop", {Extended(input::kUp)}, 3},
                    MoveCase{"PgDnStopsAtTheLastPage", {Extended(input::kPgDn)}, 33},
                    MoveCase{"PgDnThenPgUp", {Extended(input::kPgDn), Extended(input::kPgUp)}, 3},
                    MoveCase{"End", {Extended(input::kEnd)}, 33},
                    MoveCase{"DownAtTheEnd", {Key{'>'}, Extended(input::kDown)}, 33},
                    MoveCase{"EndThenHome", {Extended(input::kEnd), Extended(input::kHome)}, 3},
                    // The sections start at lines 10 and 20: their first filtered lines are 12 and 21.
                    MoveCase{"NextSection", {Key{'+'}}, 12}, MoveCase{"NextSectionTwice", {Key{'+'}, Key{'+'}}, 21},
                    MoveCase{"SectionStartFromInside", {Key{'+'}, Extended(input::kDown), Key{'-'}}, 12},
                    MoveCase{"PreviousSection", {Key{'+'}, Key{'+'}, Key{'-'}}, 12},
                    MoveCase{"PreviousSectionToTheFirst", {Key{'+'}, Key{'-'}}, 3}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

TEST(LineFilterTest, EscShowsTheWholeDocumentAgainAtTheLineOnTop) {
  StartFiltered();
  Press({Extended(input::kDown), Extended(input::kDown)});
  ASSERT_EQ(ShownLines().front(), 9);
  Press({Key{0x1B}});
  EXPECT_FALSE(line_filter::Filtering());
  EXPECT_EQ(view.topLine, 9);
  EXPECT_EQ(ShownLines().front(), 9);
  EXPECT_EQ(ShownLines().size(), 23u);
  EXPECT_TRUE(headless::RowText(kBottomRow).starts_with(" L:   31  31%"));
  EXPECT_NE(headless::AttrAt(8, 2), search::state.foundAttr);  // no marks
}

TEST(LineFilterTest, AnEmptyTextShowsTheWholeDocumentAgain) {
  StartFiltered();
  Press({Extended(input::kEnd)});
  TypeFilter("\r");
  EXPECT_FALSE(line_filter::Filtering());
  EXPECT_EQ(view.topLine, 33);
  // Near the end the line on top stays only as far as the last page allows.
  StartFiltered("99\r");
  EXPECT_EQ(ShownLines(), std::vector<int>({99}));
  TypeFilter("\r");
  EXPECT_EQ(view.topLine, view_state::LastTopLine());
}

TEST(LineFilterTest, EscAtThePromptAndATextHeldNowhereGiveBackWhatShowedBefore) {
  for (const char* keys : {"5 tri\x1B", "zzz\r"}) {
    StartFiltered();
    Press({Extended(input::kDown)});
    TypeFilter(keys);
    EXPECT_TRUE(line_filter::Filtering()) << keys;
    EXPECT_EQ(ShownLines(), Thirds(6, 23)) << keys;
  }
  // A text held nowhere shows the whole document while it stands at the prompt.
  StartFiltered();
  Press({Extended(input::kDown)});
  TypeFilter("zzz");
  EXPECT_EQ(ShownLines().size(), 23u);
  EXPECT_EQ(ShownLines().front(), 6);
  viewer_testing::StartViewer(Fixture());
  TypeFilter("zzz\r");
  EXPECT_FALSE(line_filter::Filtering());
  EXPECT_EQ(view.topLine, 1);
}

TEST(LineFilterTest, TabFiltersTheSectionOfTheLineOnTop) {
  viewer_testing::StartViewer(Fixture());
  view.topLine = 10;
  page::DrawPage();
  TypeFilter("tri\t\r");
  EXPECT_EQ(ShownLines(), Thirds(12, 3));
  EXPECT_TRUE(harness::Trimmed(kBottomRow).starts_with(" Filter: tri, 3 of 10 lines in section"));
}

TEST(LineFilterTest, AFindEndsTheFilterFirstAndAFilterEndsASearchAsYouType) {
  StartFiltered();
  Press({Extended(input::kDown)});
  Keys("Fline 50\r\r");
  EXPECT_FALSE(line_filter::Filtering());
  EXPECT_EQ(view.topLine, 40);
  Keys("/line 7\r");
  ASSERT_TRUE(find_as_you_type::state.active);
  TypeFilter("tri\r");
  EXPECT_FALSE(find_as_you_type::state.active);
  EXPECT_TRUE(line_filter::Filtering());
}

}  // namespace
