// Tests of the section menu: layouts, colours and bars, the title block, keys, the quit question and closing.
#include "commands/section_menu.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/startup.h"
#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace {

constexpr uint8_t kEnter = 0x0D;
constexpr uint8_t kEscape = 0x1B;
constexpr uint8_t kCursorHidden = 0x20;  // bit of the cursor's start line
// The hint is 74 characters long: with two line characters and a corner on each side it fills the
// 80 columns, so it runs from column 4 to column 77. A change of its wording has to keep that
// length or the frame tests fail.
constexpr std::string_view kHint = " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";

// The flag is needed because an extended key's scan code can equal an ordinary character's code:
// Up is scan code 0x48, which is also 'H'. Without it the two could not be told apart in a key
// list.
struct Key {
  uint8_t code;
  bool extended = false;
};
Key Extended(uint8_t scan) { return {scan, true}; }
const Key kUp = Extended(input::kUp), kDown = Extended(input::kDown), kLeft = Extended(input::kLeft),
          kRight = Extended(input::kRight), kHome = Extended(input::kHome), kEnd = Extended(input::kEnd),
          kPgDn = Extended(input::kPgDn);

// The keys are only queued here; they are read later, when the menu asks for input. Order is kept,
// so a list reads as the reader would type it.
void PushKeys(const std::vector<Key>& keys) {
  for (const Key& key : keys) {
    if (key.extended) {
      headless::PushExtended(key.code);
    } else {
      headless::PushKey(key.code);
    }
  }
}

// A title of exactly `width` characters for section k ("Section 7", padded with dots).
std::string Title(int k, int width) {
  // The resize works both ways: it pads a short title with dots and cuts a long one. Title(7, 12)
  // is "Section 7...", and Title(k, 22) is what is left of a 30-wide title after a cut to 22.
  std::string title = "Section " + std::to_string(k);
  title.resize(width, '.');
  return title;
}

// A document of 4 numbered lines per section, section k starting at line 4k - 3.
std::string Document(int sections, int width = 12, std::string_view headerLines = "") {
  std::vector<std::pair<std::string, int>> starts;
  for (int k = 1; k <= sections; ++k) starts.emplace_back(Title(k, width), 4 * k - 3);
  return harness::NumberedLines(4 * sections, headerLines, starts);
}

// Starts the program on the document with the keys queued: the menu is the first screen and takes
// the keys. Returns when the menu closes or the keys run out (the menu then still shows).
void StartWithKeys(const std::string& source, const std::vector<Key>& keys, int rows = 25,
                   std::string_view adapter = "vga", int videoMode = 3) {
  // The package has to be in place before start-up reads it. Both ways out return normally: the
  // menu closes and StartUp comes back, or the keys run out and ScriptEnded is caught. A
  // ProgramEnded is not caught here and would reach the caller.
  harness::UsePackage(source);
  harness::StartClean(rows, adapter, videoMode);
  startup::StartModules();
  PushKeys(keys);
  try {
    startup::StartUp();
  } catch (const headless::ScriptEnded&) {
  }
}

// Opens the menu again over the running program.
void ReopenWithKeys(const std::vector<Key>& keys) {
  // This calls the menu directly and skips start-up, so selectedSection and the top line keep what
  // the earlier run or the test itself gave them. An empty key list draws the menu and leaves it
  // showing.
  PushKeys(keys);
  try {
    section_menu::SectionMenu();
  } catch (const headless::ScriptEnded&) {
  }
}

// The text of `width` cells from (col, row).
std::string TextAt(int col, int row, int width) { return headless::RowText(row).substr(col - 1, width); }

// Every cell of the screen, characters and attributes.
std::string ScreenImage() {
  // Each cell gives two bytes, so 25 rows make 4000. Since attributes are included, two images
  // differ even when only the highlight has moved.
  std::string image;
  for (int row = 1; row <= window::Rows(); ++row) {
    for (int col = 1; col <= 80; ++col) {
      image += char(headless::CharAt(col, row));
      image += char(headless::AttrAt(col, row));
    }
  }
  return image;
}

// ---- Layout -----------------------------------------------------------------------------------

struct LayoutCase {
  // In c1, c2 and starts the case spells out the full layout. With fewer than three columns c1 or
  // c2 equals the section count, and the unused starts are 0 and are not compared.
  const char* name;
  int sections;
  int width;
  int columns;
  int c1, c2, top;
  std::array<int, 3> starts;
};

class LayoutTest : public testing::TestWithParam<LayoutCase> {};

// An empty key list leaves the freshly drawn menu up. The state is compared first, then every
// title is looked up on the screen at the place those numbers give, so a layout that is computed
// well but drawn elsewhere still fails.
TEST_P(LayoutTest, PlacesEveryTitleInItsColumnAndRow) {
  const LayoutCase& c = GetParam();
  StartWithKeys(Document(c.sections, c.width), {});
  EXPECT_EQ(section_menu::state.layout.columns, c.columns);
  EXPECT_EQ(section_menu::state.layout.c1, c.c1);
  EXPECT_EQ(section_menu::state.layout.c2, c.c2);
  EXPECT_EQ(section_menu::state.layout.top, c.top);
  for (int col = 0; col < c.columns; ++col) EXPECT_EQ(section_menu::state.layout.columnStart[col], c.starts[col]) << col;
  // A title can show at most 22 characters in three columns and 40 otherwise, so longer test
  // titles are compared only up to that width.
  const int width = std::min(c.width, c.columns == 3 ? 22 : 40);
  // Holds the last section of the columns before, which turns a section number into a row within
  // its column. With 17 sections, c1 = 9 and top = 10, section 12 is in the second column on row
  // 10 + 12 - 9 = 13.
  const std::array<int, 3> before{0, c.c1, c.c2};
  for (int k = 1; k <= c.sections; ++k) {
    const int col = k <= c.c1 ? 0 : k <= c.c2 ? 1 : 2;
    const int row = c.top + k - before[col];
    EXPECT_EQ(TextAt(c.starts[col], row, width), Title(k, width)) << "section " << k;
    EXPECT_EQ(headless::AttrAt(c.starts[col], row), k == 1 ? section_menu::state.colours.highlight : section_menu::state.colours.normal) << k;
  }
}

// The cases sit on both sides of the changes in column count: 16 sections still take one column
// and 17 take two, 31 take two and 34 take three. The starts centre the widest title in its
// column: 12 characters in 80 columns start at 1 + (80 - 12) / 2 = 35, and in two halves of 40 at
// 15 and 55.
INSTANTIATE_TEST_SUITE_P(
    Counts, LayoutTest,
    testing::Values(LayoutCase{"TwoInOneColumnOnRows13And14", 2, 12, 1, 2, 2, 12, {35, 0, 0}},
                    LayoutCase{"SixteenOnRows8To23", 16, 12, 1, 16, 16, 7, {35, 0, 0}},
                    LayoutCase{"SeventeenInColumnsOf9And8", 17, 12, 2, 9, 17, 10, {15, 55, 0}},
                    LayoutCase{"EighteenWide38FromColumns2And42", 18, 38, 2, 9, 18, 10, {2, 42, 0}},
                    LayoutCase{"ThirtyOneRaisesTheTop", 31, 12, 2, 16, 31, 7, {15, 55, 0}},
                    LayoutCase{"ThirtyFourInColumnsOf12And11And11", 34, 12, 3, 12, 23, 8, {11, 35, 59}},
                    LayoutCase{"FiftySixOnRows6To24", 56, 12, 3, 19, 38, 5, {11, 35, 59}}),
    [](const testing::TestParamInfo<LayoutCase>& info) { return std::string(info.param.name); });

// The cut changes the document's titles and not just the drawing, so it is still there after C has
// closed the menu. The second opening then lays out titles of 22 characters, which start at
// columns 6, 30 and 54 instead of being centred by their old width of 30.
TEST(SectionMenuLayoutTest, ThreeColumnsCutTitlesTo22ForTheRestOfTheRun) {
  StartWithKeys(Document(34, 30), {Key{'C'}});
  for (int k = 1; k <= 34; ++k) ASSERT_EQ(document::SectionTitle(k), Title(k, 22)) << k;
  ReopenWithKeys({});
  EXPECT_EQ(section_menu::state.layout.columnStart, (std::array<uint8_t, 3>{6, 30, 54}));
  // The cut title ends at its field: the cell behind it is the menu's blank.
  EXPECT_EQ(TextAt(6, 9, 23), Title(1, 22) + " ");
  // Section 13 is the first of the second column, because 34 sections split into 12, 11 and 11; it
  // shares row 9 with section 1.
  EXPECT_EQ(TextAt(30, 9, 23), Title(13, 22) + " ");
}

// The fullest screen on 25 rows: the title block takes rows 1 to 5, the longest column of 19
// titles rows 6 to 24, and the hint row 25. Section 56 is on row 5 + 56 - 38 = 23, one row short
// of the bottom, as the third column holds 18.
TEST(SectionMenuLayoutTest, FiftySixSectionsFitBetweenAThreeLineTitleBlockAndTheHint) {
  StartWithKeys(Document(56, 12, "@title-line One\n@title-line Two\n@title-line Three"), {});
  EXPECT_EQ(headless::CharAt(21, 5), 0xDC);  // the title block's last row
  EXPECT_EQ(TextAt(11, 6, 12), Title(1, 12));
  EXPECT_EQ(TextAt(11, 24, 12), Title(19, 12));
  EXPECT_EQ(TextAt(59, 23, 12), Title(56, 12));
  EXPECT_EQ(TextAt(4, 25, int(kHint.size())), kHint);
}

// On 24 rows the largest menu moves up by the row it lacks: its entries take rows 5 to 23, the
// title block's closing row gives way to them, and the hint keeps the bottom row.
TEST(SectionMenuLayoutTest, FiftySixSectionsOnTwentyFourRowsMoveUpByOneRow) {
  StartWithKeys(Document(56, 12, "@title-line One\n@title-line Two\n@title-line Three"), {}, 24);
  const std::vector<std::string> expected = {
      "░░░░░░░░░░░▒▒▒▒▒▓▓▓█▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀▀█▓▓▓▒▒▒▒▒░░░░░░░░░░",
      "░░░░░░░░░░░▒▒▒▒▒▓▓▓█                  One                    █▓▓▓▒▒▒▒▒░░░░░░░░░░",
      "░░░░░░░░░░░▒▒▒▒▒▓▓▓█                  Two                    █▓▓▓▒▒▒▒▒░░░░░░░░░░",
      "░░░░░░░░░░░▒▒▒▒▒▓▓▓█                 Three                   █▓▓▓▒▒▒▒▒░░░░░░░░░░",
      "│         Section 1...            Section 20..            Section 39..         │",
      "│         Section 2...            Section 21..            Section 40..         │",
      "│         Section 3...            Section 22..            Section 41..         │",
      "│         Section 4...            Section 23..            Section 42..         │",
      "│         Section 5...            Section 24..            Section 43..         │",
      "│         Section 6...            Section 25..            Section 44..         │",
      "│         Section 7...            Section 26..            Section 45..         │",
      "│         Section 8...            Section 27..            Section 46..         │",
      "│         Section 9...            Section 28..            Section 47..         │",
      "│         Section 10..            Section 29..            Section 48..         │",
      "│         Section 11..            Section 30..            Section 49..         │",
      "│         Section 12..            Section 31..            Section 50..         │",
      "│         Section 13..            Section 32..            Section 51..         │",
      "│         Section 14..            Section 33..            Section 52..         │",
      "│         Section 15..            Section 34..            Section 53..         │",
      "│         Section 16..            Section 35..            Section 54..         │",
      "│         Section 17..            Section 36..            Section 55..         │",
      "│         Section 18..            Section 37..            Section 56..         │",
      "│         Section 19..            Section 38..                                 │",
      "└── Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ──┘",
  };
  // The rows are joined into one text so that a failure reports the whole screen with its
  // differing lines, rather than one row at a time.
  std::string shown;
  for (int row = 1; row <= 24; ++row) shown += headless::RowUtf8(row) + "\n";
  std::string wanted;
  for (const std::string& row : expected) wanted += row + "\n";
  EXPECT_EQ(shown, wanted);
  // The first title is now on row 5, where the title block would have closed, so its highlight
  // there shows that the titles are drawn over the block.
  EXPECT_EQ(headless::AttrAt(11, 5), section_menu::state.colours.highlight);
}

// ---- Colours, margin bars and the title block ------------------------------------------------

std::string Repeat(uint8_t ch, int count) { return std::string(count, char(ch)); }
// The left bar is 11 + 5 + 3 + 1 = 20 cells and the right one 1 + 3 + 5 + 10 = 19. With the 41
// cells of the block between them they fill a row of 80, which puts the block in columns 21 to 61.
const std::string kGradientLeft = Repeat(0xB0, 11) + Repeat(0xB1, 5) + Repeat(0xB2, 3) + Repeat(0xDB, 1);
const std::string kGradientRight = Repeat(0xDB, 1) + Repeat(0xB2, 3) + Repeat(0xB1, 5) + Repeat(0xB0, 10);

// The style is what the document asks for, and styleAfter is what its header byte holds once the
// menu has opened; they differ only where the menu replaces the style.
struct StyleCase {
  const char* name;
  int style;
  std::string_view adapter;
  int videoMode;
  uint8_t normal, highlight;
  std::string leftBar, rightBar;
  int styleAfter;
};

class MenuStyleTest : public testing::TestWithParam<StyleCase> {};

// With one title line the block is rows 1 to 3, so its upper and lower edges are checked on rows 1
// and 3. Down moves the highlight to section 2, on row 14.
TEST_P(MenuStyleTest, ChoosesColoursAndMarginBars) {
  const StyleCase& c = GetParam();
  const std::string header = "@menu-colours 1E 4F\n@menu-style " + std::to_string(c.style) + "\n@title-line Guide";
  StartWithKeys(Document(3, 12, header), {kDown}, 25, c.adapter, c.videoMode);
  EXPECT_EQ(section_menu::state.colours.normal, c.normal);
  EXPECT_EQ(section_menu::state.colours.highlight, c.highlight);
  EXPECT_EQ(document::HeaderByte(document::offset::menuStyle), c.styleAfter);
  EXPECT_EQ(headless::RowText(1), c.leftBar + Repeat(0xDF, 41) + c.rightBar);
  EXPECT_EQ(headless::RowText(3), c.leftBar + Repeat(0xDC, 41) + c.rightBar);
  EXPECT_EQ(headless::AttrAt(1, 1), c.normal);
  EXPECT_EQ(headless::AttrAt(80, 3), c.normal);
  // Section 2 is highlighted, sections 1 and 3 are not; the rest of the screen is blank in the normal attribute.
  EXPECT_EQ(headless::AttrAt(35, 13), c.normal);
  EXPECT_EQ(headless::AttrAt(35, 14), c.highlight);
  // A title of 12 characters from column 35 ends at column 46. The highlight has to cover exactly
  // those cells, so column 47 must be normal again.
  EXPECT_EQ(headless::AttrAt(46, 14), c.highlight);
  EXPECT_EQ(headless::AttrAt(47, 14), c.normal);
  EXPECT_EQ(headless::AttrAt(35, 15), c.normal);
  EXPECT_EQ(headless::AttrAt(10, 20), c.normal);
}

// On a colour adapter the units digit picks the colours and the tens digit the bars. Style 24
// gives scheme 4 (0x4F and 0x30) with bars of 0xB1; style 50 gives the colours of style 0 with
// solid bars. Units digit 1 takes the pair from the document's own header, as 11 shows. Style 55
// is turned into 1 there, while the monochrome case keeps 55 and uses 0x0F and 0x70.
INSTANTIATE_TEST_SUITE_P(
    Styles, MenuStyleTest,
    testing::Values(
        StyleCase{"ZeroIsSchemeTenWithGradients", 0, "vga", 3, 0x9F, 0xF0, kGradientLeft, kGradientRight, 0},
        StyleCase{"FiftyFiveIsResetToTheDocumentsOwnPair", 55, "vga", 3, 0x1E, 0x4F, kGradientLeft, kGradientRight, 1},
        StyleCase{"FiftyIsKept", 50, "vga", 3, 0x9F, 0xF0, Repeat(0xDB, 20), Repeat(0xDB, 19), 50},
        StyleCase{"ThirtySevenIsSchemeSevenWithDarkShades", 37, "vga", 3, 0x02, 0x20, Repeat(0xB2, 20),
                  Repeat(0xB2, 19), 37},
        StyleCase{"TwentyFourIsSchemeFourWithMediumShades", 24, "vga", 3, 0x4F, 0x30, Repeat(0xB1, 20),
                  Repeat(0xB1, 19), 24},
        StyleCase{"ElevenIsTheDocumentsPairWithLightShades", 11, "vga", 3, 0x1E, 0x4F, Repeat(0xB0, 20),
                  Repeat(0xB0, 19), 11},
        StyleCase{"TwoIsGreyOnBlack", 2, "vga", 3, 0x07, 0x30, kGradientLeft, kGradientRight, 2},
        StyleCase{"EightIsWhiteOnBrown", 8, "vga", 3, 0x6F, 0xE0, kGradientLeft, kGradientRight, 8},
        StyleCase{"MonochromeIgnoresTheSchemeAndKeepsAHighStyle", 55, "mda", 7, 0x0F, 0x70, Repeat(0xDB, 20),
                  Repeat(0xDB, 19), 55}),
    [](const testing::TestParamInfo<StyleCase>& info) { return std::string(info.param.name); });

// Whether the attribute's top bit means a bright background or blinking is a setting of the
// adapter. Highlights such as 0xF0 use that bit, so the menu must set it at each opening and not
// only at start-up.
TEST(SectionMenuColoursTest, OpeningSwitchesBrightBackgroundsOnAgain) {
  StartWithKeys(Document(3), {Key{'C'}});
  screen::SetBlinking(screen::state.displayClass);
  ASSERT_FALSE(bios::BrightBackgrounds());
  ReopenWithKeys({});
  EXPECT_TRUE(bios::BrightBackgrounds());
}

TEST(SectionMenuTitleBlockTest, CentresEachTitleLineInYellowBetweenTheBars) {
  StartWithKeys(Document(3, 12, "@menu-style 4\n@title-line The Manual\n@title-line Part two\n@title-line x"), {});
  const std::array<std::string_view, 3> lines{"The Manual", "Part two", "x"};
  for (int k = 1; k <= 3; ++k) {
    const int row = k + 1;
    const std::string_view line = lines[k - 1];
    // Centring rounds to the left for an odd length: "The Manual" starts at column 36, "Part two"
    // at 37 and "x" at 40. The position within the 41-cell middle is col - 21, since the middle
    // starts at column 21.
    const int col = 1 + (80 - int(line.size())) / 2;
    std::string middle(41, ' ');
    middle.replace(col - 21, line.size(), line);
    EXPECT_EQ(headless::RowText(row), kGradientLeft + middle + kGradientRight) << row;
    // Style 4 has the normal attribute 0x4F. Yellow replaces only the foreground, which gives
    // 0x4E, and only under the text itself: the cell before it keeps 0x4F.
    EXPECT_EQ(headless::AttrAt(col, row), 0x4E) << row;
    EXPECT_EQ(headless::AttrAt(col + int(line.size()) - 1, row), 0x4E) << row;
    EXPECT_EQ(headless::AttrAt(col - 1, row), 0x4F) << row;
  }
  EXPECT_EQ(headless::RowText(5), kGradientLeft + Repeat(0xDC, 41) + kGradientRight);
  // Below the block the frame's sides run on.
  EXPECT_EQ(headless::CharAt(1, 6), 0xB3);
  EXPECT_EQ(headless::CharAt(80, 6), 0xB3);
}

// This is the counterpart of the title block: with no title lines there are no margin bars, and
// the frame's corners and sides start at the very top.
TEST(SectionMenuTitleBlockTest, WithoutTitleLinesTheFrameTopStaysOnRowOne) {
  StartWithKeys(Document(3), {});
  EXPECT_EQ(headless::RowText(1), "\xDA" + Repeat(0xC4, 78) + "\xBF");
  EXPECT_EQ(headless::CharAt(1, 2), 0xB3);
  EXPECT_EQ(headless::AttrAt(40, 1), section_menu::state.colours.normal);
}

// Both row counts are tried because the hint belongs to the last row, whatever its number. The DOS
// text attribute is checked too, as it outlives the drawing and would colour later output.
TEST(SectionMenuHintTest, StandsFromColumn4OnTheLastRowInsideTheFrameCorners) {
  for (const int rows : {25, 50}) {
    StartWithKeys(Document(3), {}, rows);
    const std::string expected = "\xC0" + Repeat(0xC4, 2) + std::string(kHint) + Repeat(0xC4, 2) + "\xD9";
    EXPECT_EQ(headless::RowText(rows), expected) << rows;
    EXPECT_EQ(headless::AttrAt(4, rows), section_menu::state.colours.normal) << rows;
    EXPECT_EQ(headless::CharAt(1, rows - 1), 0xB3) << rows;
    EXPECT_EQ(dos::TextAttr(), section_menu::state.colours.normal) << rows;
  }
}

// ---- Keys ----------------------------------------------------------------------------------------

struct MoveCase {
  const char* name;
  int sections;
  int from;
  Key key;
  int to;
};

class HighlightMoveTest : public testing::TestWithParam<MoveCase> {};

// The first run is only there to start the program and is cancelled at once. The test then sets
// the highlight by hand, so that each case tests one key press from a chosen section without
// walking there.
TEST_P(HighlightMoveTest, MovesTheBarFromOneTitleToAnother) {
  const MoveCase& c = GetParam();
  StartWithKeys(Document(c.sections), {Key{'C'}});
  section_menu::state.selectedSection = uint8_t(c.from);
  ReopenWithKeys({c.key});
  EXPECT_EQ(section_menu::state.selectedSection, c.to);
  // Exactly one title is highlighted: the one the bar went to.
  int highlighted = 0;
  for (int row = 1; row <= 25; ++row) {
    for (const int col : section_menu::state.layout.columnStart) {
      // Unused columns have start 0, which is no screen column, and are skipped. A count of 1 also
      // shows that the title the bar left was drawn normal again.
      if (col > 0 && headless::AttrAt(col, row) == section_menu::state.colours.highlight) ++highlighted;
    }
  }
  EXPECT_EQ(highlighted, 1);
  const std::array<int, 3> before{0, section_menu::state.layout.c1, section_menu::state.layout.c2};
  const int column = c.to <= section_menu::state.layout.c1 ? 0 : c.to <= section_menu::state.layout.c2 ? 1 : 2;
  EXPECT_EQ(headless::AttrAt(section_menu::state.layout.columnStart[column], section_menu::state.layout.top + c.to - before[column]),
            section_menu::state.colours.highlight);
}

// Left and Right keep the row and wrap around the columns. With 17 sections, Right from 3 gives 9
// + 3 = 12; from 9 it would give 18, so it stops at the last, 17. With 34 sections, Right from 12
// gives 12 + 12 = 24, which lies beyond c2 = 23 and so is the head of column three. Left from 12
// would need a twelfth title in column three, which has 11, and goes to 34.
INSTANTIATE_TEST_SUITE_P(
    Keys, HighlightMoveTest,
    testing::Values(
        MoveCase{"UpFromFirstWrapsToLast", 17, 1, kUp, 17}, MoveCase{"UpGoesBackOne", 17, 5, kUp, 4},
        MoveCase{"DownFromLastWrapsToFirst", 17, 17, kDown, 1}, MoveCase{"DownGoesOnOne", 2, 1, kDown, 2},
        MoveCase{"HomeGoesToFirst", 34, 20, kHome, 1}, MoveCase{"EndGoesToLast", 34, 3, kEnd, 34},
        MoveCase{"LeftInOneColumnStays", 5, 3, kLeft, 3}, MoveCase{"RightInOneColumnStays", 5, 3, kRight, 3},
        MoveCase{"RightToTheSameRowOfColumnTwo", 17, 3, kRight, 12},
        MoveCase{"LeftFromColumnOneOfTwo", 17, 3, kLeft, 12},
        MoveCase{"RightOntoAnEmptyRowGoesToTheLast", 17, 9, kRight, 17},
        MoveCase{"LeftFromColumnTwoOfTwo", 17, 17, kLeft, 8}, MoveCase{"RightFromColumnOne", 34, 1, kRight, 13},
        MoveCase{"RightFromTheLastOfALongerColumnOneReachesColumnThree", 34, 12, kRight, 24},
        MoveCase{"RightFromColumnTwo", 34, 13, kRight, 24},
        MoveCase{"RightFromColumnTwoOntoAnEmptyRow", 34, 23, kRight, 34},
        MoveCase{"RightFromColumnThreeGoesToColumnOne", 34, 24, kRight, 1},
        MoveCase{"LeftFromColumnOneGoesToColumnThree", 34, 1, kLeft, 24},
        MoveCase{"LeftFromColumnOneOntoAnEmptyRow", 34, 12, kLeft, 34}, MoveCase{"LeftFromColumnTwo", 34, 13, kLeft, 1},
        MoveCase{"LeftFromColumnThree", 34, 34, kLeft, 23}, MoveCase{"OtherExtendedKeysDoNothing", 17, 4, kPgDn, 4},
        MoveCase{"OtherOrdinaryKeysDoNothing", 17, 4, Key{'x'}, 4},
        MoveCase{"ScanCodeOfUpIsNotAnOrdinaryH", 17, 4, Key{'H'}, 4}),
    [](const testing::TestParamInfo<MoveCase>& info) { return std::string(info.param.name); });

// ---- Quitting ------------------------------------------------------------------------------------

class QuitTest : public testing::Test {
 protected:
  // The menu of 3 sections with the highlight on section 2; the quit question's middle row is 11.
  void Open(const std::vector<Key>& keys, std::string_view headerLines = "") {
    // The first run ends with the menu showing and section 2 highlighted, and its image is kept
    // for comparison. The keys then go to a second opening, which starts from that same highlight.
    StartWithKeys(Document(3, 12, headerLines), {kDown});
    before = ScreenImage();
    ReopenWithKeys(keys);
  }
  // Runs the keys in the open menu, expecting the program to end.
  static int ExitCodeOf(const std::vector<Key>& keys) {
    // Returns -1 when the menu closes without ending the program, so that no ending can be
    // mistaken for code 0. If the keys run out instead, ScriptEnded is not caught here and fails
    // the test.
    StartWithKeys(Document(3), {kDown});
    PushKeys(keys);
    try {
      section_menu::SectionMenu();
    } catch (const headless::ProgramEnded& end) {
      return end.exitCode;
    }
    return -1;
  }
  // The frame runs from row m - 1 to row m + 5 with the text on row m + 2: for m = 11 that is rows
  // 10 to 16 and row 13. The 39 cells between the sides are 13 blanks, the 12 characters of the
  // question and 14 blanks.
  static void ExpectQuestionAt(int m) {
    EXPECT_EQ(headless::CharAt(21, m - 1), 0xC9);
    EXPECT_EQ(headless::CharAt(61, m - 1), 0xBB);
    EXPECT_EQ(headless::CharAt(21, m + 5), 0xC8);
    EXPECT_EQ(headless::CharAt(61, m + 5), 0xBC);
    EXPECT_EQ(TextAt(22, m + 2, 39), std::string(13, ' ') + "Quit ? (Y/N)" + std::string(14, ' '));
    EXPECT_EQ(headless::AttrAt(35, m + 2), section_menu::state.colours.normal);
  }
  std::string before;
};

// Enter, C and the arrows all mean something to the menu, so they show that the question takes the
// keys for itself. Had Up got through, the highlight would have left section 2.
TEST_F(QuitTest, EscapeAsksInADoubleFrameAndIgnoresOtherKeys) {
  Open({Key{kEscape}, Key{'x'}, Key{kEnter}, Key{'C'}, kPgDn, kUp});
  ExpectQuestionAt(11);
  // The box hides the titles behind it.
  EXPECT_EQ(TextAt(35, 14, 12), std::string(12, ' '));
  EXPECT_EQ(section_menu::state.selectedSection, 2);
}

TEST_F(QuitTest, QuestionSitsOneRowLowerUnderThreeTitleLines) {
  Open({Key{kEscape}}, "@title-line A\n@title-line B\n@title-line C");
  ExpectQuestionAt(12);
}

// The image covers the attributes as well, so the titles under the box, the frame and the
// highlight must all come back. Open runs afresh for each answer, which gives each its own image
// to compare with.
TEST_F(QuitTest, NoOrEscapeGivesTheMenuBackUnchanged) {
  for (const uint8_t answer : {uint8_t('n'), kEscape}) {
    Open({Key{kEscape}, Key{answer}});
    EXPECT_EQ(ScreenImage(), before) << int(answer);
  }
}

TEST_F(QuitTest, KeysGoOnAfterTheQuestionFromTheSameHighlight) {
  Open({Key{kEscape}, Key{'N'}, kDown, Key{kEnter}});
  EXPECT_EQ(section_menu::state.selectedSection, 3);
  EXPECT_EQ(view_state::view.topLine, 9);
}

// Q works both as an answer to the question and straight from the menu, where it ends the program
// without asking. Afterwards row 13, which held the first title, is empty and the corner has the
// attribute 0x07.
TEST_F(QuitTest, YesOrQEndTheProgramWithCodeZeroAndTheScreenGivenBack) {
  const std::vector<std::vector<Key>> endings{{Key{kEscape}, Key{'y'}}, {Key{kEscape}, Key{'Q'}}, {Key{'q'}}};
  for (const std::vector<Key>& keys : endings) {
    EXPECT_EQ(ExitCodeOf(keys), 0);
    EXPECT_EQ(harness::Trimmed(13), "");
    EXPECT_EQ(headless::AttrAt(1, 1), 0x07);
  }
}

// ---- Clicks ----------------------------------------------------------------------------------------

// Opens the menu again with the clicks (column, row) and then the keys.
void ReopenWithClicks(const std::vector<std::pair<int, int>>& clicks, const std::vector<Key>& keys = {}) {
  for (const auto& [col, row] : clicks) headless::PushClick(col, row);
  ReopenWithKeys(keys);
}

// Five sections of 12 characters stand in one column from column 35, on rows 12 to 16; twenty in
// two columns from columns 15 and 55, from row 10.
TEST(SectionMenuClickTest, AClickOnATitleHighlightsItAndASecondOpensIt) {
  StartWithKeys(Document(5), {Key{'C'}});
  ReopenWithClicks({{40, 14}}, {Key{'c'}});
  EXPECT_EQ(section_menu::state.selectedSection, 3);
  EXPECT_EQ(view_state::view.topLine, 1) << "one click only highlights";

  for (const auto& [col, row] : {std::pair{35, 14}, std::pair{46, 14}}) {
    // Back to section 1, so that the first click really has to highlight. Left on section 3, the
    // first click would already accept it and the pair would not be tested.
    section_menu::state.selectedSection = 1;
    ReopenWithClicks({{col, row}, {col, row}});
    EXPECT_EQ(view_state::view.topLine, 9) << "the title's cells from its first to its last, column " << col;
    view_state::view.topLine = 1;
  }

  StartWithKeys(Document(20), {Key{'C'}});
  ReopenWithClicks({{60, 14}}, {Key{kEnter}});
  EXPECT_EQ(view_state::view.topLine, 57) << "section 15, in the second column";
}

TEST(SectionMenuClickTest, AClickBesideTheTitlesDoesNothing) {
  StartWithKeys(Document(5), {Key{'C'}});
  ReopenWithClicks({});
  const std::string menu = ScreenImage();
  // The points touch the titles on each side: columns 34 and 47 are next to the cells 35 to 46,
  // and rows 11 and 17 are next to rows 12 to 16. The hint row and the frame's corner complete
  // them.
  ReopenWithClicks({{34, 14}, {47, 14}, {40, 11}, {40, 17}, {40, 25}, {1, 1}});
  EXPECT_EQ(section_menu::state.selectedSection, 1);
  EXPECT_EQ(ScreenImage(), menu);
}

// ---- Closing -------------------------------------------------------------------------------------

TEST(SectionMenuClosingTest, EnterJumpsToTheSectionStartAndRedrawsTheView) {
  StartWithKeys(Document(5), {kDown, kDown, Key{kEnter}});
  EXPECT_EQ(view_state::view.topLine, 9);
  EXPECT_EQ(harness::Trimmed(2), "Line 9");
  EXPECT_EQ(headless::RowText(25).find("Select with"), std::string::npos);
}

TEST(SectionMenuClosingTest, EnterLetsAGrowingBlockFollowTheNewPage) {
  StartWithKeys(Document(20), {Key{'C'}});
  view_state::view.blockOn = view_state::view.blockGrowing = true;
  view_state::view.blockAnchor = view_state::view.blockFirst = view_state::view.blockLast = 23;
  ReopenWithKeys({kEnd, Key{kEnter}});
  EXPECT_EQ(view_state::view.topLine, 77);
  EXPECT_EQ(view_state::view.blockFirst, 23);
  EXPECT_EQ(view_state::view.blockLast, 80);
}

TEST(SectionMenuClosingTest, CancelKeepsTheViewButTheNextOpeningRemembersTheHighlight) {
  StartWithKeys(Document(5), {Key{'C'}});
  view_state::view.topLine = 7;
  popups::CursorOn();
  ReopenWithKeys({kDown, kDown, kDown, Key{'c'}});
  EXPECT_TRUE(bios::ReadCursor().startLine & kCursorHidden);
  EXPECT_EQ(view_state::view.topLine, 7);
  EXPECT_EQ(harness::Trimmed(2), "Line 7");
  ReopenWithKeys({});
  EXPECT_EQ(section_menu::state.selectedSection, 4);
  EXPECT_EQ(headless::AttrAt(35, 15), section_menu::state.colours.highlight);
  EXPECT_EQ(headless::AttrAt(35, 12), section_menu::state.colours.normal);
}

// The selected section outlives a closed menu, so a new start has to set it back. Otherwise a
// document with fewer sections could open on one it does not have.
TEST(SectionMenuClosingTest, StartUpResetsTheHighlightToTheFirstSection) {
  StartWithKeys(Document(5), {kEnd, Key{'C'}});
  ASSERT_EQ(section_menu::state.selectedSection, 5);
  StartWithKeys(Document(5), {});
  EXPECT_EQ(section_menu::state.selectedSection, 1);
}

// ---- The filter ------------------------------------------------------------------------------------

// 40 sections of 4 lines, titled by eight words in turn and the section's number: "Apple 1",
// "banana 2", "Cherry 3", "apple pie 4", ..., "Grape 40".
std::string WordTitle(int k) {
  // The remainder runs through the eight words five times over 40 sections: k = 4 gives "apple pie
  // 4" and k = 9 is "Apple 9" again. Both cases of A occur, which the case-blind search relies on.
  static const char* const kWords[] = {"Apple", "banana", "Cherry", "apple pie", "Date", "Elder", "Fig", "Grape"};
  return std::string(kWords[(k - 1) % 8]) + " " + std::to_string(k);
}
std::string WordDocument() {
  std::vector<std::pair<std::string, int>> starts;
  for (int k = 1; k <= 40; ++k) starts.emplace_back(WordTitle(k), 4 * k - 3);
  return harness::NumberedLines(160, "", starts);
}

// The keys that type the text after /.
std::vector<Key> Filtered(std::string_view text) {
  // The letters go in as ordinary keys, just as the menu's own commands do. It is the leading /
  // that makes the menu read a C or a Q as text.
  std::vector<Key> keys{Key{'/'}};
  for (char c : text) keys.push_back(Key{uint8_t(c)});
  return keys;
}

// The numbers c1 and c2 count places among the kept titles, not section numbers; with no filter
// text the two are the same.
struct FilterCase {
  const char* name;
  int rows;
  std::vector<Key> keys;
  std::vector<int> sections;  // the sections kept, in order
  int columns, c1, c2, top;
};

class FilterTest : public testing::TestWithParam<FilterCase> {};

// The titles that hold the text stand where the menu's rules put that many titles, the highlight on
// the first; the bottom row tells the text.
TEST_P(FilterTest, KeepsTheTitlesThatHoldTheTextLaidOutAsTheMenuLaysThemOut) {
  // Place p finds the row and column, and sections[p - 1] tells which title must be there. For
  // "pie" place 3 is section 20, on row 11 + 3 = 14.
  const FilterCase& c = GetParam();
  StartWithKeys(WordDocument(), c.keys, c.rows);
  const section_menu::MenuFilter& filter = section_menu::state.filter;
  ASSERT_TRUE(filter.on);
  EXPECT_EQ(std::vector<int>(filter.sections.begin(), filter.sections.begin() + filter.count), c.sections);
  const section_menu::MenuLayout& layout = section_menu::state.layout;
  EXPECT_EQ(layout.columns, c.columns);
  EXPECT_EQ(layout.c1, c.c1);
  EXPECT_EQ(layout.c2, c.c2);
  EXPECT_EQ(layout.top, c.top);
  const int width = 12;  // "apple pie 12"
  const std::array<int, 3> before{0, c.c1, c.c2};
  for (int p = 1; p <= int(c.sections.size()); ++p) {
    const int col = p <= c.c1 ? 0 : p <= c.c2 ? 1 : 2;
    const int row = c.top + p - before[col];
    std::string title = WordTitle(c.sections[p - 1]);
    // Short titles are padded with blanks to 12, so the comparison also proves that nothing of a
    // longer title drawn earlier is left behind them.
    title.resize(std::min(width, c.columns == 3 ? 22 : 40), ' ');
    EXPECT_EQ(TextAt(layout.columnStart[col], row, int(title.size())), title) << c.name << " place " << p;
    EXPECT_EQ(headless::AttrAt(layout.columnStart[col], row),
              p == 1 ? section_menu::state.colours.highlight : section_menu::state.colours.normal) << p;
  }
  EXPECT_EQ(filter.highlight, c.sections.empty() ? 0 : 1);
  EXPECT_NE(headless::RowText(c.rows).find(" Titles with \"" + section_menu::state.filter.text + "\""), std::string::npos)
      << headless::RowText(c.rows);
  // No title beyond those kept: the rows between the top and the hint hold only the frame.
  int titles = 0;
  // Each title carries a number, so a row with a digit is a row with titles. There must be as many
  // as the first column is long, since the others are no longer. The bottom row is left out
  // because the typed text can hold digits itself, as "e 2" does.
  for (int row = 2; row < c.rows; ++row) titles += headless::RowText(row).find_first_of("0123456789") != std::string::npos;
  EXPECT_EQ(titles, std::min<int>(c.sections.size(), c.c1)) << c.name;
}

// Both "Apple" and "apple pie" hold the text, the first and fourth of the eight words, hence two
// sections in every eight.
const std::vector<int> kApples{1, 4, 9, 12, 17, 20, 25, 28, 33, 36};

// The column rules apply to the number kept: "e" is in six of the eight words, so 30 titles stand
// in two columns of 15, while all 40 take three. The top for "apple" is 9 on 24, 25 and 50 rows
// alike. "Cq" matches nothing, but shows that C does not cancel and q does not quit while text is
// typed.
INSTANTIATE_TEST_SUITE_P(
    Texts, FilterTest,
    testing::Values(
        FilterCase{"NothingTypedKeepsEveryTitle", 25, Filtered(""), [] { std::vector<int> all; for (int k = 1; k <= 40; ++k) all.push_back(k); return all; }(), 3, 14, 27, 7},
        FilterCase{"CaseBlind", 25, Filtered("aPPle"), kApples, 1, 10, 10, 9},
        FilterCase{"OnTwentyFourRows", 24, Filtered("apple"), kApples, 1, 10, 10, 9},
        FilterCase{"OnFiftyRows", 50, Filtered("apple"), kApples, 1, 10, 10, 9},
        FilterCase{"OnFortyThreeRows", 43, Filtered("pie"), {4, 12, 20, 28, 36}, 1, 5, 5, 11},
        FilterCase{"TwoColumns", 25, Filtered("e"), {1, 3, 4, 5, 6, 8, 9, 11, 12, 13, 14, 16, 17, 19, 20, 21, 22, 24, 25, 27, 28, 29, 30, 32, 33, 35, 36, 37, 38, 40}, 2, 15, 30, 7},
        FilterCase{"DigitsAndBlanks", 25, Filtered("e 2"), {20, 21, 24, 25, 28, 29}, 1, 6, 6, 10},
        FilterCase{"BackspaceTakesTheLastCharacterAway", 25,
                   [] { std::vector<Key> keys = Filtered("piex"); keys.push_back(Key{input::kBackspace}); return keys; }(),
                   {4, 12, 20, 28, 36}, 1, 5, 5, 11},
        FilterCase{"LettersOfTheMenusKeysAreText", 25, Filtered("Cq"), {}, 1, 0, 0, 13},
        FilterCase{"NothingKept", 25, Filtered("zz"), {}, 1, 0, 0, 13}),
    [](const testing::TestParamInfo<FilterCase>& info) { return std::string(info.param.name); });

// The kept sections are 4, 12, 20, 28 and 36. The arrows go 4, 12, 20, 12, 20, so Enter must turn
// the third place back into section 20 and open that one, not section 3.
TEST(SectionMenuFilterTest, EnterOpensTheHighlightedTitleAndTheArrowsMoveAmongThoseKept) {
  std::vector<Key> keys = Filtered("pie");
  keys.insert(keys.end(), {kDown, kDown, kUp, kDown, Key{kEnter}});
  StartWithKeys(WordDocument(), keys);
  EXPECT_EQ(section_menu::state.selectedSection, 20);
  EXPECT_EQ(view_state::view.topLine, 4 * 20 - 3);
}

// The highlight is 0 here and stands for no section, so Enter has nothing to open. The filter
// stays on and the menu waits until the keys run out.
TEST(SectionMenuFilterTest, EnterWithNothingKeptDoesNothing) {
  std::vector<Key> keys = Filtered("zz");
  keys.push_back(Key{kEnter});
  StartWithKeys(WordDocument(), keys);
  EXPECT_TRUE(section_menu::state.filter.on);
  EXPECT_EQ(section_menu::state.filter.count, 0);
}

// Esc leaves the filter: the menu is again what it was before /, cell for cell, the highlight where
// it stood; its own keys mean again what they meant.
TEST(SectionMenuFilterTest, EscapeShowsEveryTitleAgainWithTheHighlightWhereItWas) {
  StartWithKeys(WordDocument(), {kDown, kDown});
  const std::string before = ScreenImage();
  std::vector<Key> keys = Filtered("fig");
  // Down moves within the filter from section 7 to 15, the first two with "Fig". Escape must drop
  // that move and return to section 3, where the two Downs had left the highlight.
  keys.insert(keys.end(), {kDown, Key{kEscape}});
  ReopenWithKeys(keys);
  EXPECT_FALSE(section_menu::state.filter.on);
  EXPECT_EQ(section_menu::state.selectedSection, 3);
  EXPECT_EQ(ScreenImage(), before);
  ReopenWithKeys({Key{'/'}, Key{'c'}, Key{kEscape}, Key{'C'}});  // C cancels once the filter is gone
  EXPECT_EQ(view_state::view.topLine, 1);
  EXPECT_EQ(harness::Trimmed(2), "Line 1");
}

// ---- A change of the screen's size -----------------------------------------------------------------

TEST(SectionMenuResizeTest, RedrawsTheMenuForTheNewRowCount) {
  StartWithKeys(Document(3), {Key{'C'}});
  headless::SetRows(50);
  ReopenWithKeys({kDown, kDown});
  EXPECT_EQ(window::Rows(), 50);
  EXPECT_EQ(TextAt(4, 50, int(kHint.size())), kHint);
  EXPECT_EQ(headless::RowText(25), "\xB3" + std::string(78, ' ') + "\xB3");
  EXPECT_EQ(section_menu::state.selectedSection, 3);
  EXPECT_EQ(headless::AttrAt(35, 15), section_menu::state.colours.highlight);
  EXPECT_EQ(headless::AttrAt(35, 13), section_menu::state.colours.normal);
}

TEST(SectionMenuResizeTest, KeepsTheQuitQuestionShowing) {
  StartWithKeys(Document(3), {Key{kEscape}});
  // The question's key wait goes on and sees the new size.
  headless::SetRows(50);
  try {
    // Waiting for a key is what notices the new size and redraws, so the test reads one itself;
    // the empty queue then ends the wait. The question moves with the screen: its top edge goes
    // from row 10 to row 23 and its text from row 13 to row 26.
    dos::ReadKey();
  } catch (const headless::ScriptEnded&) {
  }
  EXPECT_EQ(TextAt(4, 50, int(kHint.size())), kHint);
  EXPECT_EQ(headless::CharAt(21, 23), 0xC9);
  EXPECT_EQ(TextAt(35, 26, 12), "Quit ? (Y/N)");
}

}  // namespace
