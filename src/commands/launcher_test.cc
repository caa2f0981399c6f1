// Tests of the launcher: the program lines in the window, the hint and the bar, the keys, and the
// line handed to the starter.
#include "commands/launcher.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/environment.h"
#include "program_testing.h"
#include "toolkit/input.h"
#include "view/page.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;

// A copy of the text in launcher.cc, where it is out of reach in an unnamed namespace, so a change
// of wording has to be made in both places. It fills all 80 columns, which lets a test compare it
// with a whole screen row.
constexpr std::string_view kHint =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";
// The bar's attribute on a colour display only. On a monochrome one the bar is 0x70, so BarRow
// would not find it there.
constexpr uint8_t kBar = 0x30;
const Key kUp = Extended(input::kUp), kDown = Extended(input::kDown), kLeft = Extended(input::kLeft),
          kRight = Extended(input::kRight);

// 60 numbered lines with program lines among them: "[X:one]" as line 5, "[X:two 2]" as line 9,
// and "[X:far]" as line 40, out of the first window.
std::string Document() {
  std::string source = "@title Test\n@text\n";
  for (int n = 1; n <= 60; ++n) {
    if (n == 5) source += "[X:one]First program\n";
    else if (n == 9) source += "[X:two 2]Second program\n";
    else if (n == 40) source += "[X:far]Far program\n";
    else source += "Line " + std::to_string(n) + "\n";
  }
  return source;
}

class LauncherTest : public testing::Test {
 protected:
  void SetUp() override { Start(); }
  void Start() {
    viewer_testing::StartViewer(Document());
    // The names are the first words after "X:" in the three program lines of Document.
    for (const char* name : {"one", "two", "far"}) {
      folders_.Install(name);
      headless::RegisterProgram(name, program_testing::Echo);
    }
  }
  // The row of the bar after X and the keys, the menu still open.
  int BarAfter(std::initializer_list<Key> keys) {
    // A fresh viewer for every key sequence, because the previous call left its menu open.
    Start();
    PushKeys({Key{'x'}});
    viewer_testing::Press(keys);
    return BarRow();
  }
  static void PushKeys(std::initializer_list<Key> keys) { viewer_testing::PushKeys(keys); }
  // The programs started, by their names.
  static std::vector<std::string> Started() {
    std::vector<std::string> names;
    for (const headless::ExecutedProgram& program : headless::ExecutedPrograms()) {
      names.push_back(std::filesystem::path(program.path).filename().string());
    }
    return names;
  }
  static int BarRow() {
    // Text rows only: row 25 holds the hint. Both end columns must have the bar's attribute, so a
    // bar that stops short counts as none, which is given as 0.
    for (int row = 2; row <= 24; ++row) {
      if (headless::AttrAt(1, row) == kBar && headless::AttrAt(80, row) == kBar) return row;
    }
    return 0;
  }
  program_testing::ProgramFolders folders_;
};

TEST_F(LauncherTest, TwoProgramLinesGetTheHintAndABarThatGoesRound) {
  EXPECT_EQ(BarAfter({}), 6);
  EXPECT_EQ(headless::RowText(25), kHint);
  EXPECT_EQ(headless::AttrAt(1, 25), 0x4E);
  EXPECT_EQ(harness::Trimmed(6), "First program");  // the bar keeps the characters
  EXPECT_EQ(BarAfter({kDown}), 10);
  EXPECT_EQ(headless::AttrAt(1, 6), 0x07) << "the line left has its own colours again";
  EXPECT_EQ(BarAfter({kDown, kDown}), 6);
  EXPECT_EQ(BarAfter({kDown, kRight}), 6);
  EXPECT_EQ(BarAfter({kUp}), 10);
  EXPECT_EQ(BarAfter({kLeft, kLeft}), 6);
  EXPECT_EQ(BarAfter({Extended(input::kPgDn), Key{'q'}}), 6) << "other keys do nothing";
  EXPECT_TRUE(Started().empty());
}

TEST_F(LauncherTest, EnterOrXRunsTheHighlightedLineWithItsWords) {
  for (const Key key : {Key{'\r'}, Key{'x'}}) {
    Press({Key{'x'}, kDown, key, Key{' '}});
    ASSERT_FALSE(headless::ExecutedPrograms().empty());
    EXPECT_EQ(headless::ExecutedPrograms().back().words.back(), "2");
    EXPECT_EQ(Started().back(), "two");
  }
  // The list of started programs grows over both rounds of the loop, one for Enter and one for X.
  EXPECT_EQ(Started().size(), 2u);
  EXPECT_EQ(harness::Trimmed(6), "First program") << "the page is back";
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
}

TEST_F(LauncherTest, EscAndExtendedEndingKeysLeaveThePageAsItWas) {
  const std::string page = headless::RowText(6);
  const std::string bottom = headless::RowText(25);
  // The menu ends on the key code alone, but an extended key with the code of Enter or X does not
  // count as a choice.
  for (const Key ending : {Key{0x1B}, Extended(0x0D), Extended(0x1B), Extended('X')}) {
    Press({Key{'x'}, kDown, ending});
    EXPECT_EQ(headless::RowText(6), page);
    // Row 10 had the bar after Down, so its ordinary attribute shows that the page was drawn
    // again.
    EXPECT_EQ(headless::AttrAt(1, 10), 0x07);
    EXPECT_EQ(headless::RowText(25), bottom);
  }
  EXPECT_TRUE(Started().empty());
}

TEST_F(LauncherTest, OneProgramLineInTheWindowRunsAtOnce) {
  view_state::view.topLine = 30;  // only "[X:far]" is in the window
  // No key for choosing is needed: a single program line is run without the hint or the bar.
  Press({Key{'x'}, Key{' '}});
  EXPECT_EQ(Started(), std::vector<std::string>{"far"});
}

TEST_F(LauncherTest, NoProgramLineInTheWindowOnlyRedraws) {
  view_state::view.topLine = 12;  // line 40 is below the window, lines 5 and 9 above it
  Press({Key{'x'}});
  EXPECT_TRUE(Started().empty());
  EXPECT_EQ(harness::Trimmed(2), "Line 12");
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
}

// Clicks: the first, on a program line of the page, opens the launcher with the bar on it, even
// when it is the only one in the window; a click on the highlighted line runs it, one on another
// program line moves the bar, one anywhere else does nothing.
TEST_F(LauncherTest, AClickOnAProgramLineOpensTheBarOnItAndASecondRunsIt) {
  headless::PushClick(30, 10);
  for (const auto& [col, row] : {std::pair{5, 7}, std::pair{5, 25}, std::pair{5, 1}}) headless::PushClick(col, row);
  Press({});
  EXPECT_EQ(BarRow(), 10) << "clicks beside the program lines leave the bar";
  EXPECT_EQ(headless::RowText(25), kHint);
  EXPECT_TRUE(Started().empty());

  Start();
  headless::PushClick(30, 10);
  headless::PushClick(1, 10);
  Press({Key{' '}});
  EXPECT_EQ(Started(), std::vector<std::string>{"two"});
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ") << "the page is back";
}

TEST_F(LauncherTest, AClickOnAnotherProgramLineMovesTheBar) {
  headless::PushClick(30, 10);
  headless::PushClick(80, 6);
  Press({});
  EXPECT_EQ(BarRow(), 6);
  EXPECT_EQ(headless::AttrAt(1, 10), 0x07);

  Start();
  headless::PushClick(30, 10);
  headless::PushClick(80, 6);
  Press({Key{'\r'}, Key{' '}});
  EXPECT_EQ(Started(), std::vector<std::string>{"one"});
}

TEST_F(LauncherTest, AClickOnTheOnlyProgramLineOfTheWindowWaitsForASecond) {
  view_state::view.topLine = 30;  // only "[X:far]", on row 12
  page::DrawPage();
  headless::PushClick(3, 12);
  Press({});
  EXPECT_EQ(BarRow(), 12);
  EXPECT_TRUE(Started().empty());
}

TEST_F(LauncherTest, AClickInSafeModeSaysThatProgramsAreTurnedOff) {
  dos::safeMode = true;
  headless::PushClick(30, 10);
  Press({});
  EXPECT_TRUE(headless::RowText(25).starts_with("  Programs are turned off in safe mode.")) << headless::RowText(25);
  EXPECT_TRUE(Started().empty());
}

TEST(IsProgramLineTest, OnlyTextLinesThatBeginWithTheTag) {
  viewer_testing::StartViewer(
      "@text\n"
      "[X:prog]shown\n"
      "[x:prog]lower case\n"
      " [X:prog]indented\n"
      "@cells 07:[*1 07:X*1 07:a*3\n"
      "{b}[X:prog]{/b}markup first\n"
      "[X -P:prog]with an option\n");
  EXPECT_TRUE(launcher::IsProgramLine(1));
  EXPECT_FALSE(launcher::IsProgramLine(2));
  EXPECT_FALSE(launcher::IsProgramLine(3));
  // The cells spell "[X" at the start, so only the check for a cell line turns this one down.
  EXPECT_FALSE(launcher::IsProgramLine(4)) << "a cell line";
  EXPECT_FALSE(launcher::IsProgramLine(5)) << "a markup code comes first";
  EXPECT_TRUE(launcher::IsProgramLine(6));
  EXPECT_FALSE(launcher::IsProgramLine(7)) << "beyond the document";
}

// On a monochrome display the hint and the bar are black on light grey.
TEST(LauncherMonochromeTest, HintAndBarInBlackOnLightGrey) {
  // No programs are installed here, since the menu is only opened and nothing is chosen.
  viewer_testing::StartViewer(Document(), 25, "mda", 7);
  viewer_testing::PushKeys({Key{'x'}});
  Press({});
  EXPECT_EQ(headless::AttrAt(1, 25), 0x70);
  EXPECT_EQ(headless::AttrAt(1, 6), 0x70);
  EXPECT_EQ(headless::AttrAt(80, 6), 0x70);
  EXPECT_EQ(headless::AttrAt(1, 10), 0x07) << "the second program line is not highlighted";
}

}  // namespace