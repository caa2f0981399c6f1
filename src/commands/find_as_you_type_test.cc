// Tests of the search as you type: where the view goes for each typed text, the count, the marked
// cells and the current hit; the wrap, Esc back to the start, the section, and n and N.
#include "commands/find_as_you_type.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "commands/search.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "toolkit/input.h"
#include "view/hit_marks.h"
#include "view/page.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::StartViewer;

constexpr uint8_t kEsc = 27;
constexpr int kBottomRow = 25;

// 60 lines with a margin of 2: a hit across the end of bold markup (line 2), in a cell line
// (line 3), across the end of the phrase " the " (line 4), "zebra" on lines 40, 42 (twice) and 60,
// "needle" beyond column 80 on line 50, and "omega" on the last line.
std::string Fixture() {
  std::string source = "@title Find\n@margin 2\n@text\nFixture for the search as you type\n";
  source += "a {b}bold{/b}face word\n@cells 1F:Z*3 1F:q*2\ncatch the dog\n";
  for (int n = 5; n <= 60; ++n) {
    if (n == 40) {
      source += "zebra crossing\n";
    } else if (n == 42) {
      source += "a zebra and a ZEBRA\n";
    } else if (n == 50) {
      source += std::string(90, '.') + "needle\n";
    } else if (n == 60) {
      source += "omega zebra\n";
    } else {
      source += "filler " + std::to_string(n) + "\n";
    }
  }
  return source;
}

// Runs the main loop over the keys until they run out.
void Keys(std::string_view keys) {
  headless::PushText(keys);
  Press({});
}

// / and the keys typed at the prompt, which stays open unless they end it. (The keys at a prompt
// go in at once: the prompt ends when the keys run out.)
void Type(std::string_view text) { Keys("/" + std::string(text)); }

// The fixture with the page from the line and sideways offset given.
void StartAt(int top, int side = 0) {
  StartViewer(Fixture());
  view.topLine = static_cast<uint16_t>(top);
  view.sideOffset = static_cast<uint8_t>(side);
  page::DrawPage();
}

uint8_t CurrentAttr() {
  return hit_marks::CurrentHitAttr(schemes::state.scheme, search::state.foundAttr, true);
}

// The cells of the text window in the found attribute ('f') and in the current hit's ('c'), by row
// and column.
std::map<std::pair<int, int>, char> MarkedCells() {
  std::map<std::pair<int, int>, char> cells;
  for (int row = 2; row < kBottomRow; ++row) {
    for (int col = 1; col <= bios::kColumns; ++col) {
      const uint8_t attr = headless::AttrAt(col, row);
      if (attr == search::state.foundAttr) cells[{row, col}] = 'f';
      if (attr == CurrentAttr()) cells[{row, col}] = 'c';
    }
  }
  return cells;
}

// Marks of `kind` on a row from column first, `count` of them.
std::map<std::pair<int, int>, char> Marks(int row, int first, int count, char kind) {
  std::map<std::pair<int, int>, char> cells;
  for (int col = first; col < first + count; ++col) cells[{row, col}] = kind;
  return cells;
}

std::map<std::pair<int, int>, char> Joined(std::initializer_list<std::map<std::pair<int, int>, char>> parts) {
  std::map<std::pair<int, int>, char> all;
  for (const auto& part : parts) all.insert(part.begin(), part.end());
  return all;
}

// The note at the prompt's right end: the row's last word before its final blank.
std::string PromptNote() {
  const std::string row = headless::RowText(kBottomRow);
  const std::size_t end = row.find_last_not_of(' ');
  if (end == std::string::npos || end < 40) return "";
  const std::size_t start = row.rfind("  ", end);
  return row.substr(start + 2, end - start - 1);
}

struct TypedCase {
  const char* name;
  const char* typed;
  int topLine;
  int sideOffset;
  const char* note;
  std::map<std::pair<int, int>, char> marks;
};

void PrintTo(const TypedCase& c, std::ostream* out) { *out << c.name; }

class TypedTextTest : public testing::TestWithParam<TypedCase> {};

TEST_P(TypedTextTest, MovesTheViewCountsAndMarks) {
  const TypedCase& c = GetParam();
  StartViewer(Fixture());
  Type(c.typed);
  EXPECT_EQ(view.topLine, c.topLine);
  EXPECT_EQ(view.sideOffset, c.sideOffset);
  EXPECT_EQ(PromptNote(), c.note);
  EXPECT_EQ(MarkedCells(), c.marks);
  EXPECT_TRUE(headless::RowText(kBottomRow).starts_with(std::string(" Search: ") + c.typed));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, TypedTextTest,
    testing::Values(
        // Line 2 shows on row 3; its text starts at column 3 behind the margin.
        TypedCase{"AcrossTheEndOfBold", "dface", 1, 0, "1/1", Marks(3, 8, 5, 'c')},
        TypedCase{"InACellLine", "zq", 1, 0, "1/1", Marks(4, 3, 2, 'c')},
        TypedCase{"AcrossAPhrase", "he d", 1, 0, "1/1", Marks(5, 10, 4, 'c')},
        // The first hit is off the page: its line goes to the middle, the other hits on the page
        // are marked too, whatever their case.
        TypedCase{"OffThePage", "zebra", 29, 0, "1/4",
                  Joined({Marks(13, 3, 5, 'c'), Marks(15, 5, 5, 'f'), Marks(15, 17, 5, 'f')})},
        TypedCase{"CaseBlind", "ZeBrA", 29, 0, "1/4",
                  Joined({Marks(13, 3, 5, 'c'), Marks(15, 5, 5, 'f'), Marks(15, 17, 5, 'f')})},
        // Document columns 93 to 98: the view goes sideways so that they show, with some beside them.
        TypedCase{"BeyondTheRightEdge", "needle", 38, 26, "1/1", Marks(14, 67, 6, 'c')},
        TypedCase{"AtTheLastLine", "omega", 38, 0, "1/1", Marks(24, 3, 5, 'c')},
        TypedCase{"NoMatch", "zebu", 1, 0, "no match", {}}),
    [](const testing::TestParamInfo<TypedCase>& info) { return std::string(info.param.name); });

TEST(FindAsYouTypeTest, EachCharacterAndBackspaceSearchAgainFromTheStart) {
  StartViewer(Fixture());
  Type("zebr");
  EXPECT_EQ(view.topLine, 29);
  StartViewer(Fixture());
  Type("zebrx");
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(PromptNote(), "no match");
  EXPECT_TRUE(MarkedCells().empty());
  StartViewer(Fixture());
  Type("zebrx\b");
  EXPECT_EQ(view.topLine, 29);
  EXPECT_EQ(PromptNote(), "1/4");
  EXPECT_TRUE(headless::RowText(kBottomRow).starts_with(" Search: zebr "));
  // Backspace to nothing: the view where the search began, nothing marked, no note.
  StartViewer(Fixture());
  Type("zebrx\b\b\b\b\b\b");
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(PromptNote(), "");
  EXPECT_TRUE(MarkedCells().empty());
}

TEST(FindAsYouTypeTest, TheFirstHitAtOrAfterTheStartLineStaysWhereThePageShowsIt) {
  StartAt(41);
  Type("zebra");
  EXPECT_EQ(view.topLine, 41);
  EXPECT_EQ(PromptNote(), "2/4");
  EXPECT_EQ(MarkedCells(), Joined({Marks(3, 5, 5, 'c'), Marks(3, 17, 5, 'f'), Marks(21, 9, 5, 'f')}));
}

TEST(FindAsYouTypeTest, WrapsToTheTopWhenNoHitFollowsTheStartLine) {
  StartAt(38);
  Type("dface");
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(PromptNote(), "1/1");
}

TEST(FindAsYouTypeTest, EscGoesBackToTheViewWhereTheSearchBegan) {
  StartAt(5, 3);
  const std::string before = headless::RowText(2);
  Type("omega");
  EXPECT_EQ(view.topLine, 38);
  EXPECT_EQ(view.sideOffset, 0);  // the hit at column 3 would hide behind the left marker
  StartAt(5, 3);
  Type("omega\x1B");
  EXPECT_EQ(view.topLine, 5);
  EXPECT_EQ(view.sideOffset, 3);
  EXPECT_EQ(headless::RowText(2), before);
  EXPECT_TRUE(MarkedCells().empty());
  EXPECT_FALSE(find_as_you_type::state.active);
  EXPECT_TRUE(headless::RowText(kBottomRow).starts_with(" L: "));
}

TEST(FindAsYouTypeTest, EnterWithoutAHitLeavesTheViewAsItWas) {
  StartViewer(Fixture());
  Type("zebu\r");
  EXPECT_EQ(view.topLine, 1);
  EXPECT_FALSE(find_as_you_type::state.active);
  EXPECT_TRUE(headless::RowText(kBottomRow).starts_with(" L: "));
}

TEST(FindAsYouTypeTest, TabSwitchesToTheSectionAndMarksOnlyItsHits) {
  const std::string source = "@title Sections\n@text\n@section One\nfiller\nfiller\nfiller\nan apple\n" + std::string(15, '\n') +
              "@section Two\nfiller\nanother apple\n" + std::string(10, '\n') + "apple pie\n" + std::string(20, '\n');
  StartViewer(source);
  ASSERT_EQ(view.topLine, 1);
  Type("apple");
  EXPECT_EQ(PromptNote(), "1/3");
  EXPECT_EQ(MarkedCells(), Joined({Marks(5, 4, 5, 'c'), Marks(22, 9, 5, 'f')}));
  StartViewer(source);
  Type("apple\t");
  EXPECT_EQ(PromptNote(), "1/1 in section");
  EXPECT_EQ(MarkedCells(), Marks(5, 4, 5, 'c'));
  // From the second section, Tab searches that section.
  for (const bool tab : {false, true}) {
    StartViewer(source);
    view.topLine = 21;
    page::DrawPage();
    Type(tab ? "apple\t" : "apple");
    EXPECT_EQ(PromptNote(), tab ? "1/2 in section" : "2/3");
  }
}

// After Enter on "zebra" from line 1: the current hit on line 40, the page from line 29.
void EnterZebra() {
  StartViewer(Fixture());
  Type("zebra\r");
  ASSERT_TRUE(find_as_you_type::state.active);
}

// The note behind the position on the bottom row.
std::string BottomNote() { return headless::RowText(kBottomRow).substr(14, 40); }

TEST(FindAsYouTypeTest, EnterKeepsThePlaceAndTheMarksWhileThePageMoves) {
  EnterZebra();
  EXPECT_EQ(view.topLine, 29);
  EXPECT_TRUE(headless::RowText(kBottomRow).starts_with(" L:   51"));
  Press({Extended(input::kPgDn)});
  EXPECT_EQ(view.topLine, 38);
  EXPECT_EQ(MarkedCells(), Joined({Marks(4, 3, 5, 'c'), Marks(6, 5, 5, 'f'), Marks(6, 17, 5, 'f'), Marks(24, 9, 5, 'f')}));
  Press({Extended(input::kUp)});  // a one-line scroll draws the marks of the line it brings in
  EXPECT_EQ(MarkedCells(), Joined({Marks(5, 3, 5, 'c'), Marks(7, 5, 5, 'f'), Marks(7, 17, 5, 'f')}));
  // Esc takes the marks away; n then repeats the F search, of which there is none.
  Press({Key{kEsc}});
  EXPECT_TRUE(MarkedCells().empty());
  EXPECT_FALSE(find_as_you_type::state.active);
  Press({Key{'n'}});
  EXPECT_EQ(view.topLine, 37);
}

TEST(FindAsYouTypeTest, NAndShiftedNStepThroughTheHitsAndTellTheWrap) {
  EnterZebra();
  const auto press = [](uint8_t key) { Press({Key{key}}); };
  press('n');
  EXPECT_EQ(view.topLine, 29);
  EXPECT_EQ(BottomNote(), "2/4" + std::string(37, ' '));
  EXPECT_EQ(MarkedCells(), Joined({Marks(13, 3, 5, 'f'), Marks(15, 5, 5, 'c'), Marks(15, 17, 5, 'f')}));
  press('n');
  EXPECT_EQ(MarkedCells(), Joined({Marks(13, 3, 5, 'f'), Marks(15, 5, 5, 'f'), Marks(15, 17, 5, 'c')}));
  press('n');
  EXPECT_EQ(view.topLine, 38);
  EXPECT_TRUE(BottomNote().starts_with("4/4 "));
  press('n');
  EXPECT_EQ(view.topLine, 38);
  EXPECT_TRUE(BottomNote().starts_with("Search wrapped to the top  1/4 "));
  EXPECT_EQ(headless::AttrAt(15, kBottomRow), schemes::state.messageAttr);
  press('N');
  EXPECT_TRUE(BottomNote().starts_with("Search wrapped to the bottom  4/4 "));
  press('N');
  EXPECT_TRUE(BottomNote().starts_with("3/4 "));
  // The note goes with the next key.
  Press({Extended(input::kDown)});
  EXPECT_TRUE(headless::RowText(kBottomRow).substr(14).starts_with("\x18/\x19, PgUp/Dn"));
}

TEST(FindAsYouTypeTest, ANewFSearchTakesTheMarksAway) {
  EnterZebra();
  Keys("Fomega\r\r");
  EXPECT_FALSE(find_as_you_type::state.active);
  EXPECT_EQ(view.topLine, 50);
  for (const auto& [cell, kind] : MarkedCells()) EXPECT_EQ(kind, 'f') << cell.first << "," << cell.second;
  // n repeats the F search now, as R: nothing follows line 60, so it fails and pauses.
  const uint64_t before = headless::ClockMilliseconds();
  Press({Key{'n'}});
  EXPECT_EQ(headless::ClockMilliseconds() - before, 1500u);
}

}  // namespace
