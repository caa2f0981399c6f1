// Tests of the main loop: paging, sideways steps, sections, the marked block, schemes and quitting.
#include "app/mainloop.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

#include "app/startup.h"
#include "commands/search.h"
#include "document/decode.h"
#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/environment.h"
#include "platform/pc/printer.h"
#include "toolkit/input.h"
#include "view/page.h"
#include "view/schemes.h"
#include "view/status.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::StartNumbered;

// Gives the text that line n of a numbered document has to show, so a row's text proves which line
// was drawn there.
std::string LineText(int n) { return "Line " + std::to_string(n); }

// startTop is written straight into the view before the key, and expectedTop is the top line after
// it; lines and rows set the page step and the last full page.
struct PagingCase {
  const char* name;
  int lines;
  int rows;
  int startTop;
  Key key;
  int expectedTop;
};

class PagingTest : public testing::TestWithParam<PagingCase> {};

// Checks the state and the picture together: a command could set topLine correctly and still leave
// stale rows, because the one-line moves scroll what is on screen and draw a single row.
TEST_P(PagingTest, MovesTopLineAndRedrawsTheWindow) {
  const PagingCase& c = GetParam();
  StartNumbered(c.lines, c.rows);
  view.topLine = static_cast<uint16_t>(c.startTop);
  // topLine was set without MoveTo, so the rows still show the old position. LineDown and LineUp
  // reuse those rows, and a key that moves nothing draws nothing, so the page must match startTop
  // before the key.
  page::DrawPage();
  Press({c.key});
  EXPECT_EQ(view.topLine, c.expectedTop);
  // The window shows topLine on row 2 and the following lines down to row R - 1.
  EXPECT_EQ(harness::Trimmed(2), LineText(c.expectedTop));
  // Row r shows line topLine + r - 2, so row R - 1 shows topLine + R - 3. After PgDn on 25 rows
  // that is 23 + 25 - 3 = 45. A line past the end of the document has to leave the row blank.
  const int bottomLine = c.expectedTop + c.rows - 3;
  EXPECT_EQ(harness::Trimmed(c.rows - 1), bottomLine <= c.lines ? LineText(bottomLine) : "");
  // The status rows are untouched by the scroll and the console has the whole screen again.
  EXPECT_EQ(harness::Trimmed(c.rows).substr(0, 4), " L: ");
  // The one-line moves narrow the console window to rows 2 to R - 1 for the scroll. Had it not
  // been widened again, the last row here would be 24 on a 25-row screen.
  EXPECT_EQ(dos::WindowLastRow(), c.rows);
}

// The page step is rows - 3 (22, 47 and 21 for 25, 50 and 24 rows), so one line stays in view, and
// the last full page of 100 lines on 25 rows starts at 100 - 22 = 78. PgDn from 67 aims at 89 and
// is held to 78; PgUp from 10 goes to 1, as 10 is below rows - 2 = 23. The raw codes check the
// upper-casing of extended keys: 71h loses 20h and arrives as 51h, PgDn.
INSTANTIATE_TEST_SUITE_P(
    Keys, PagingTest,
    testing::Values(PagingCase{"PgDnMovesByWindowLessOne", 100, 25, 1, Extended(input::kPgDn), 23},
                    PagingCase{"PgDnOnFiftyRows", 100, 50, 1, Extended(input::kPgDn), 48},
                    PagingCase{"PgDnOnTwentyFourRows", 100, 24, 1, Extended(input::kPgDn), 22},
                    PagingCase{"EndOnTwentyFourRows", 100, 24, 1, Extended(input::kEnd), 79},
                    PagingCase{"PgUpOnTwentyFourRows", 100, 24, 30, Extended(input::kPgUp), 9},
                    PagingCase{"PgDnStopsAtTheLastFullPage", 100, 25, 67, Extended(input::kPgDn), 78},
                    PagingCase{"PgDnAtTheEnd", 100, 25, 78, Extended(input::kPgDn), 78},
                    PagingCase{"AltF10IsPgDn", 100, 25, 1, Extended(0x71), 23},
                    PagingCase{"PgDnOnShortDocument", 23, 25, 1, Extended(input::kPgDn), 1},
                    PagingCase{"EndOnHundredLines", 100, 25, 1, Extended(input::kEnd), 78},
                    PagingCase{"ShiftF3IsEnd", 100, 25, 1, Extended(input::kShiftF3), 78},
                    PagingCase{"CtrlPgDnIsEnd", 100, 25, 1, Extended(input::kCtrlPgDn), 78},
                    PagingCase{"EndOnShortDocument", 23, 25, 1, Extended(input::kEnd), 1},
                    PagingCase{"PgUpBelowAWindowGoesToOne", 100, 25, 10, Extended(input::kPgUp), 1},
                    PagingCase{"PgUpFromThirty", 100, 25, 30, Extended(input::kPgUp), 8},
                    PagingCase{"PgUpFromTwentyThree", 100, 25, 23, Extended(input::kPgUp), 1},
                    PagingCase{"AltF2IsPgUp", 100, 25, 30, Extended(0x69), 8},
                    PagingCase{"HomeFromFifty", 100, 25, 50, Extended(input::kHome), 1},
                    PagingCase{"CtrlPgUpIsHome", 100, 25, 50, Extended(input::kCtrlPgUp), 1},
                    PagingCase{"CtrlF10IsHome", 100, 25, 50, Extended(0x67), 1},
                    PagingCase{"DownScrollsOne", 100, 25, 1, Extended(input::kDown), 2},
                    PagingCase{"AltF9IsDown", 100, 25, 1, Extended(0x70), 2},
                    PagingCase{"SpaceIsDown", 100, 25, 1, Key{' '}, 2},
                    PagingCase{"DownAtTheEnd", 100, 25, 78, Extended(input::kDown), 78},
                    PagingCase{"DownOnShortDocument", 23, 25, 1, Extended(input::kDown), 1},
                    PagingCase{"UpScrollsOne", 100, 25, 10, Extended(input::kUp), 9},
                    PagingCase{"AltF1IsUp", 100, 25, 10, Extended(0x68), 9},
                    PagingCase{"UpAtLineOne", 100, 25, 1, Extended(input::kUp), 1}),
    [](const testing::TestParamInfo<PagingCase>& info) { return std::string(info.param.name); });

// Offsets count the columns hidden at the left; startOffset is put into the view directly, so a
// case can begin right at a limit.
struct SideCase {
  const char* name;
  int startOffset;
  Key key;
  int expectedOffset;
};

class SidewaysTest : public testing::TestWithParam<SideCase> {};

TEST_P(SidewaysTest, StepsTheSideOffsetWithinItsLimits) {
  const SideCase& c = GetParam();
  StartNumbered(30);
  view.sideOffset = static_cast<uint8_t>(c.startOffset);
  page::DrawPage();
  Press({c.key});
  EXPECT_EQ(view.sideOffset, c.expectedOffset);
  // The page is drawn with the new offset: the left marker stands at column 1 whenever some is hidden.
  EXPECT_EQ(headless::CharAt(1, 2) == 0xAE, c.expectedOffset > 0);
}

// The limit is tested before the step, not after it: from 185 a step of one gives 186 and a step
// of eight gives 193, while from 186 neither moves. Going left, an offset below 8 becomes 0
// instead of wrapping in its byte, so 5 gives 0 and 20 gives 12. Ctrl-Right and Ctrl-Left have no
// table entries of their own; upper-casing turns them into Shift-F1 and Del.
INSTANTIATE_TEST_SUITE_P(
    Keys, SidewaysTest,
    testing::Values(SideCase{"RightFrom185", 185, Extended(input::kRight), 186},
                    SideCase{"RightStopsAt186", 186, Extended(input::kRight), 186},
                    SideCase{"AltF6IsRight", 5, Extended(0x6D), 6},
                    SideCase{"LeftFromFive", 5, Extended(input::kLeft), 4},
                    SideCase{"LeftAtZero", 0, Extended(input::kLeft), 0},
                    SideCase{"AltF4IsLeft", 5, Extended(0x6B), 4},
                    SideCase{"TabFrom185", 185, Key{0x09}, 193},
                    SideCase{"TabStopsAbove185", 186, Key{0x09}, 186},
                    SideCase{"CtrlRightStepsEight", 0, Extended(input::kCtrlRight), 8},
                    SideCase{"ShiftF1StepsEight", 0, Extended(input::kShiftF1), 8},
                    SideCase{"ShiftTabFromFive", 5, Extended(input::kShiftTab), 0},
                    SideCase{"ShiftTabFromTwenty", 20, Extended(input::kShiftTab), 12},
                    SideCase{"DelStepsBackEight", 20, Extended(input::kDel), 12},
                    SideCase{"CtrlLeftStepsBackEight", 8, Extended(input::kCtrlLeft), 0}),
    [](const testing::TestParamInfo<SideCase>& info) { return std::string(info.param.name); });

// A document of 150 lines with sections starting at lines 2, 30 and 112.
void StartSections() { StartNumbered(150, 25, {{"Alpha", 2}, {"Beta", 30}, {"Gamma", 112}}); }

// The start lines are 2, 30 and 112, so startTop can lie above the first section, on a start or
// inside a section.
struct SectionCase {
  int startTop;
  char key;
  int expectedTop;
};

class SectionKeysTest : public testing::TestWithParam<SectionCase> {};

// Row 2 is compared as well as topLine, since a section jump redraws the whole page from its new
// top line.
TEST_P(SectionKeysTest, MovesBetweenSectionStarts) {
  const SectionCase& c = GetParam();
  StartSections();
  view.topLine = static_cast<uint16_t>(c.startTop);
  page::DrawPage();
  Press({Key{static_cast<uint8_t>(c.key)}});
  EXPECT_EQ(view.topLine, c.expectedTop);
  EXPECT_EQ(harness::Trimmed(2), LineText(c.expectedTop));
}

INSTANTIATE_TEST_SUITE_P(Keys, SectionKeysTest,
                         testing::Values(SectionCase{1, '+', 2}, SectionCase{1, '-', 1}, SectionCase{45, '-', 30},
                                         SectionCase{30, '-', 2}, SectionCase{2, '+', 30}, SectionCase{2, '-', 2},
                                         SectionCase{112, '+', 112}, SectionCase{120, '-', 112},
                                         SectionCase{45, '+', 112}));

// The two keys differ here: NextSection returns when there are no starts, while
// SectionStartOrPreviousLine answers 1 whenever there is at most one.
TEST(SectionKeysTest, WithoutSectionsPlusStaysAndMinusGoesToLineOne) {
  StartNumbered(100);
  view.topLine = 40;
  Press({Key{'+'}});
  EXPECT_EQ(view.topLine, 40);
  Press({Key{'-'}});
  EXPECT_EQ(view.topLine, 1);
}

TEST(CurrentSectionTest, GivesTheRangeAroundTopLine) {
  struct Case {
    int top, first, last, index;
  };
  StartSections();
  for (const Case& c : {Case{1, 2, 29, 0}, Case{2, 2, 29, 1}, Case{45, 30, 111, 2}, Case{112, 112, 150, 3}}) {
    view.topLine = static_cast<uint16_t>(c.top);
    EXPECT_EQ(view_state::CurrentSectionFirst(), c.first) << "topLine " << c.top;
    EXPECT_EQ(view_state::CurrentSectionIndex(), c.index) << "topLine " << c.top;
    EXPECT_EQ(view_state::CurrentSectionLast(), c.last) << "topLine " << c.top;
  }
}

// With no starts to bound it, the range is 1 to 100 wherever topLine stands.
TEST(CurrentSectionTest, WithoutSectionsIsTheWholeDocument) {
  StartNumbered(100);
  view.topLine = 40;
  EXPECT_EQ(view_state::CurrentSectionFirst(), 1);
  EXPECT_EQ(view_state::CurrentSectionLast(), 100);
}

// The document is long enough for the paging below to stay clear of its end. With 25 rows, the
// last visible line is topLine + 22 and stands on row 24.
class MarkedBlockTest : public testing::Test {
 protected:
  void SetUp() override { StartNumbered(200); }
  // Judges a row by the attribute of its first column alone.
  static bool RowMarked(int row) { return headless::AttrAt(1, row) == schemes::state.markedAttr; }
};

// The block runs between its anchor, the last visible line when B was pressed, and the last
// visible line now. B at the top anchors it at 1 + 22 = 23.
TEST_F(MarkedBlockTest, GrowsFromTheLastVisibleLine) {
  Press({Key{'B'}});
  EXPECT_EQ(view.blockAnchor, 23);
  EXPECT_EQ(view.blockFirst, 23);
  EXPECT_EQ(view.blockLast, 23);
  EXPECT_TRUE(RowMarked(24));
  EXPECT_FALSE(RowMarked(23));

  Press({Extended(input::kPgDn)});
  EXPECT_EQ(view.blockFirst, 23);
  EXPECT_EQ(view.blockLast, 45);
  EXPECT_TRUE(RowMarked(2));
  EXPECT_TRUE(RowMarked(24));

  Press({Extended(input::kUp)});
  EXPECT_EQ(view.blockLast, 44);
  EXPECT_FALSE(RowMarked(2));  // line 22 lies above the block
  EXPECT_TRUE(RowMarked(3));
  EXPECT_TRUE(RowMarked(24));
}

TEST_F(MarkedBlockTest, ShrinkingFromAboveUnmarksTheRowThatLeftTheBlock) {
  view.topLine = 30;
  Press({Key{'B'}, Extended(input::kUp), Extended(input::kUp), Extended(input::kUp)});
  EXPECT_EQ(view.blockFirst, 49);
  EXPECT_EQ(view.blockLast, 52);
  Press({Extended(input::kDown)});
  EXPECT_EQ(view.blockFirst, 50);
  EXPECT_EQ(view.blockLast, 52);
  EXPECT_EQ(harness::Trimmed(23), LineText(49));
  EXPECT_FALSE(RowMarked(23));
  EXPECT_TRUE(RowMarked(24));
}

TEST_F(MarkedBlockTest, GrowingDownwardsMarksTheNewBottomRow) {
  Press({Key{'B'}, Extended(input::kDown), Key{' '}});
  EXPECT_EQ(view.blockLast, 25);
  EXPECT_TRUE(RowMarked(22));
  EXPECT_TRUE(RowMarked(24));
  EXPECT_FALSE(RowMarked(21));
}

TEST_F(MarkedBlockTest, SecondBHidesTheBlockAndAThirdStartsANewOne) {
  Press({Key{'b'}, Extended(input::kPgDn), Key{'B'}});
  EXPECT_FALSE(view.blockOn);
  EXPECT_FALSE(RowMarked(2));
  Press({Extended(input::kPgDn), Key{'B'}});
  EXPECT_TRUE(view.blockOn);
  EXPECT_EQ(view.blockFirst, 67);
  EXPECT_EQ(view.blockLast, 67);
}

// A saved top line of 0 means that nothing is saved, which works because lines count from 1.
TEST(SavedPositionTest, CtrlSReturnsToTheLastS) {
  StartNumbered(200);
  Press({Key{0x13}});  // nothing saved yet: nothing happens
  EXPECT_EQ(view.topLine, 1);
  view.topLine = 40;
  view.sideOffset = 16;
  // Home changes the top line and Right moves the offset from 16 to 17, so both saved values
  // differ from the current ones when Ctrl-S restores them.
  Press({Key{'s'}, Extended(input::kHome), Extended(input::kRight), Key{0x13}});
  EXPECT_EQ(view.topLine, 40);
  EXPECT_EQ(view.sideOffset, 16);
  EXPECT_EQ(harness::Trimmed(2).substr(0, 1), "\xAE");
}

// from and to are scheme numbers; the other three are the attributes expected once the new scheme
// is in force.
struct SchemeCase {
  int from;
  int to;
  uint8_t text;
  uint8_t statusBar;
  uint8_t messageAttr;
};

class NextSchemeTest : public testing::TestWithParam<SchemeCase> {};

// NextScheme writes the number back into the document's header, so the header is where the test
// reads it. The message colour is derived after the scheme is selected, and both status rows and
// the text must be repainted.
TEST_P(NextSchemeTest, AltCCyclesRedrawsAndDerivesTheMessageColour) {
  const SchemeCase& c = GetParam();
  StartNumbered(30, 25, {}, "@title Test\n@scheme " + std::to_string(c.from));
  Press({Extended(input::kAltC)});
  EXPECT_EQ(document::HeaderByte(document::offset::schemeNumber), c.to);
  EXPECT_EQ(schemes::state.messageAttr, c.messageAttr);
  EXPECT_EQ(headless::AttrAt(1, 1), c.statusBar);
  EXPECT_EQ(headless::AttrAt(1, 2), c.text);
  EXPECT_EQ(headless::AttrAt(80, 25), c.statusBar);
}

// The first case is the wrap from the last scheme, 18, to 0. The cases include status bars that
// lead to either message attribute: 1Eh and 1Fh go with 0Fh, 70h and 4Fh with 1Fh.
INSTANTIATE_TEST_SUITE_P(Schemes, NextSchemeTest,
                         testing::Values(SchemeCase{18, 0, 0x07, 0x70, 0x1F}, SchemeCase{3, 4, 0x07, 0x1E, 0x0F},
                                         SchemeCase{6, 7, 0x0E, 0x1F, 0x0F}, SchemeCase{4, 5, 0x0F, 0x4F, 0x1F},
                                         SchemeCase{0, 1, 0x07, 0x70, 0x1F}));

// On a display without colour NextScheme returns before it touches the header, so the number stays
// 4 instead of becoming 5.
TEST(NextSchemeTest, DoesNothingOnMonochrome) {
  viewer_testing::StartViewer(harness::NumberedLines(30, "@scheme 4"), 25, "mda", 7);
  Press({Extended(input::kAltC)});
  EXPECT_EQ(document::HeaderByte(document::offset::schemeNumber), 4);
  EXPECT_EQ(schemes::state.scheme.statusBar, 0x70);
}

struct RepeatCase {
  Key key;
  bool stillRepeats;
};

class EnterRepeatsTest : public testing::TestWithParam<RepeatCase> {};

// The flag is set by hand, as if a search had just run, and the text is there because RepeatSearch
// does nothing without one.
TEST_P(EnterRepeatsTest, OnlyEnterAndF10KeepTheFlag) {
  StartNumbered(30);
  search::state.searchText = "LINE";
  search::state.enterRepeats = true;
  Press({GetParam().key});
  EXPECT_EQ(search::state.enterRepeats, GetParam().stillRepeats);
}

// F10 is turned into M before the loop looks at the flag, so it survives. Any other key clears it
// unless it is a plain Enter, which becomes R; A clears it although it has no command, and so does
// code 0Dh as an extended key.
INSTANTIATE_TEST_SUITE_P(Keys, EnterRepeatsTest,
                         testing::Values(RepeatCase{Key{0x0D}, true}, RepeatCase{Extended(input::kF10), true},
                                         RepeatCase{Key{'A'}, false}, RepeatCase{Extended(input::kDown), false},
                                         RepeatCase{Extended(0x0D), false}));

class QuitQuestionTest : public testing::Test {
 protected:
  // The attribute 1Eh is set before the viewer starts, so that a later test can tell whether
  // leaving the program gives the caller's colour back. The document has no sections; with more
  // than one, Esc would open the menu instead of the question.
  void SetUp() override {
    harness::UsePackage(harness::NumberedLines(30, "@title Test"));
    harness::StartClean();
    dos::SetTextAttr(0x1E);
    startup::StartModules();
    startup::StartUp();
  }
};

TEST_F(QuitQuestionTest, EscapeAsksWithTheCursorOnTheOfferedAnswer) {
  Press({Key{0x1B}});
  EXPECT_EQ(headless::RowText(25).substr(0, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(headless::AttrAt(1, 25), 0x07);
  // The BIOS counts rows and columns from 0, so 24 and 14 are row 25 and column 15, where the
  // offered Y stands. Bit 20h of the start line hides the cursor and has to be clear while the
  // question waits.
  const bios::CursorState cursor = bios::ReadCursor();
  EXPECT_EQ(cursor.row, 24);
  EXPECT_EQ(cursor.column, 14);
  EXPECT_EQ(cursor.startLine & 0x20, 0);
}

TEST_F(QuitQuestionTest, NAndEscapeRestoreTheStatusRow) {
  for (const uint8_t answer : {uint8_t('n'), uint8_t(0x1B)}) {
    const std::string statusRow = headless::RowText(25);
    Press({Key{0x1B}, Key{'x'}, Extended(input::kDown), Key{answer}});
    EXPECT_EQ(headless::RowText(25), statusRow);
    EXPECT_NE(bios::ReadCursor().startLine & 0x20, 0) << "cursor hidden again";
    EXPECT_EQ(view.topLine, 1) << "other keys are ignored";
  }
}

TEST_F(QuitQuestionTest, EnterAndYEndTheProgramWithTheScreenGivenBack) {
  for (const uint8_t answer : {uint8_t(0x0D), uint8_t('y')}) {
    // The first answer shuts the window down and ends the program, so the second needs a viewer
    // started anew.
    SetUp();
    viewer_testing::PushKeys({Key{0x1B}, Key{answer}});
    try {
      // The headless platform reports the end of the program by throwing ProgramEnded; a normal
      // return would mean that the answer did not end it.
      mainloop::MainLoop();
      ADD_FAILURE() << "the main loop returned";
    } catch (const headless::ProgramEnded& end) {
      EXPECT_EQ(end.exitCode, 0);
    }
    EXPECT_EQ(harness::Trimmed(1), "");
    // 1Eh is the attribute set before the start; together with the blank first row it shows that
    // the viewer's screen was cleared in the caller's colour.
    EXPECT_EQ(headless::AttrAt(40, 12), 0x1E);
  }
}

// The menu needs more than one section. The keys reach it by different ways: Esc through Escape, m
// through Menu, F10 by being turned into M, and code 64h by upper-casing to 44h, the code of F10.
// The viewer is started again for each key, since the one before leaves the menu open.
TEST(SectionMenuKeysTest, EscapeMAndF10OpenTheMenuWhenThereAreSections) {
  for (const Key key : {Key{0x1B}, Key{'m'}, Extended(input::kF10), Extended(0x64)}) {
    StartNumbered(60, 25, {{"Alpha", 1}, {"Beta", 30}});
    Press({key});
    EXPECT_NE(headless::RowText(25).find("Select with arrow keys"), std::string::npos) << int(key.code);
  }
}

// The menu opens only with more than one section, so both M and the F10 that becomes M must leave
// the bottom row as it was.
TEST(SectionMenuKeysTest, MDoesNothingWithOneSection) {
  StartNumbered(60, 25, {{"Alpha", 1}});
  const std::string statusRow = headless::RowText(25);
  Press({Key{'M'}, Extended(input::kF10)});
  EXPECT_EQ(headless::RowText(25), statusRow);
}

struct PagerCase {
  const char* name;
  Key pagerKey;
  Key standsFor;
};

// GoogleTest finds this overload by the argument's type and prints the case's name in failure
// messages instead of its bytes.
void PrintTo(const PagerCase& c, std::ostream* out) { *out << c.name; }

// The view's top line and every row of the screen.
std::string Screen() {
  // The rows hold characters without their attributes, so two screens that differ only in colour
  // compare equal; the top line is added because it is state rather than text.
  std::string screen = "topLine " + std::to_string(view.topLine) + "\n";
  for (int row = 1; row <= 25; ++row) screen += headless::RowText(row) + "\n";
  return screen;
}

class PagerKeysTest : public testing::TestWithParam<PagerCase> {
 protected:
  // The screen and the view after the key, from line 40 of 100 with a search text to repeat; a
  // command that waits for more keys is seen as it waits.
  static std::string AfterPressing(Key key) {
    // A fresh start for each key gives the two runs of a comparison the same beginning, whatever
    // the first key left open.
    StartNumbered(100);
    view.topLine = 40;
    page::DrawPage();
    search::state.searchText = "LINE 9";
    const std::string before = Screen();
    Press({key});
    const std::string after = Screen();
    // Without this, two keys that both do nothing would compare equal and the test would pass.
    EXPECT_NE(after, before) << "the key did nothing";
    return after;
  }
};

TEST_P(PagerKeysTest, DoesWhatItsKeyDoes) {
  EXPECT_EQ(AfterPressing(GetParam().pagerKey), AfterPressing(GetParam().standsFor));
}

// n and N both match R here because no search as you type is active; during one they step to the
// next and the previous hit instead.
INSTANTIATE_TEST_SUITE_P(
    Keys, PagerKeysTest,
    testing::Values(PagerCase{"QuestionMarkShowsHelp", Key{'?'}, Key{'H'}},
                    PagerCase{"jIsDown", Key{'j'}, Extended(input::kDown)},
                    PagerCase{"JIsDown", Key{'J'}, Extended(input::kDown)},
                    PagerCase{"kIsUp", Key{'k'}, Extended(input::kUp)}, PagerCase{"KIsUp", Key{'K'}, Extended(input::kUp)},
                    PagerCase{"nRepeatsTheSearch", Key{'n'}, Key{'R'}},
                    PagerCase{"NRepeatsTheSearch", Key{'N'}, Key{'R'}},
                    PagerCase{"LessThanIsHome", Key{'<'}, Extended(input::kHome)},
                    PagerCase{"GreaterThanIsEnd", Key{'>'}, Extended(input::kEnd)}),
    [](const testing::TestParamInfo<PagerCase>& info) { return std::string(info.param.name); });

struct ClickCase {
  const char* name;
  std::string_view word;  // the hint clicked on, in its middle
  int row;
  Key standsFor;
};

void PrintTo(const ClickCase& c, std::ostream* out) { *out << c.name; }

class ClickedHintTest : public testing::TestWithParam<ClickCase> {
 protected:
  // From line 40 of a document with sections, printing and a search text to repeat; a command that
  // waits for more keys is seen as it waits.
  static void Start() {
    // More than one section lets M open the menu, and the print setting allows both P and T, which
    // otherwise do nothing.
    StartNumbered(100, 25, {{"Alpha", 1}, {"Beta", 30}}, "@title Test\n@print printer+file");
    view.topLine = 40;
    status::ShowHelpHint(true);
    status::DrawStatusLine();
    page::DrawPage();
    search::state.searchText = "LINE 9";
  }
  static std::string AfterClicking(std::string_view word, int row) {
    Start();
    // The position found counts from 0 and click columns from 1, hence the 1 added below. For a
    // hint of six characters such as <M>enu, the click lands on the fourth, at + 3 + 1.
    const std::size_t at = headless::RowText(row).rfind(word);
    EXPECT_NE(at, std::string::npos) << word;
    headless::PushClick(static_cast<int>(at + word.size() / 2) + 1, row);
    // The click already waits as input, so no key is added to it.
    Press({});
    return Screen();
  }
  static std::string AfterPressing(Key key) {
    Start();
    Press({key});
    return Screen();
  }
};

// The loop replaces a click on a hint by the hint's key before it looks at F10, the repeat flag or
// the tables, so from there on both runs take the same path.
TEST_P(ClickedHintTest, DoesWhatItsKeyDoes) {
  EXPECT_EQ(AfterClicking(GetParam().word, GetParam().row), AfterPressing(GetParam().standsFor));
}

INSTANTIATE_TEST_SUITE_P(
    Hints, ClickedHintTest,
    testing::Values(ClickCase{"F1", "F1", 1, Extended(input::kF1)}, ClickCase{"Menu", "<M>enu", 1, Key{'M'}},
                    ClickCase{"Info", "<I>nfo", 1, Key{'I'}}, ClickCase{"Up", "\x18", 25, Extended(input::kUp)},
                    ClickCase{"Down", "\x19", 25, Extended(input::kDown)},
                    ClickCase{"PgUp", "PgUp", 25, Extended(input::kPgUp)},
                    ClickCase{"PgDn", "Dn,", 25, Extended(input::kPgDn)},
                    ClickCase{"Home", "Hm", 25, Extended(input::kHome)},
                    ClickCase{"End", "End", 25, Extended(input::kEnd)}, ClickCase{"Find", "<F>ind", 25, Key{'F'}},
                    ClickCase{"Repeat", "<R>epeat", 25, Key{'R'}}, ClickCase{"Print", "<P>rint", 25, Key{'P'}},
                    ClickCase{"ToFile", "<T>o file", 25, Key{'T'}}),
    [](const testing::TestParamInfo<ClickCase>& info) { return std::string(info.param.name); });

// The hint must supply the key as an ordinary one, since the loop returns only for a Q that is not
// extended. The B left unread proves that it returned at once.
TEST(ClickTest, OnQuitEndsTheLoop) {
  StartNumbered(30);
  headless::PushClick(static_cast<int>(headless::RowText(25).find("<Q>uit")) + 1, 25);
  viewer_testing::PushKeys({Key{'B'}});
  mainloop::MainLoop();
  EXPECT_EQ(headless::PendingKeys(), 1);
}

TEST(ClickTest, WhereNoHintAndNoProgramLineIsDoesNothing) {
  StartNumbered(100);
  view.topLine = 40;
  page::DrawPage();
  // The loop shows the position after each key, so it is shown here too; otherwise the first click
  // would seem to change the status row, topLine having been set by hand.
  status::ShowPosition();
  const std::string before = Screen();
  // The places cover both status rows away from their hints, plain text lines up to the window's
  // last row and column, and row 26, below the screen.
  for (const auto& [col, row] : {std::pair{1, 1}, std::pair{16, 25}, std::pair{5, 25}, std::pair{10, 12},
                                 std::pair{80, 24}, std::pair{40, 26}}) {
    headless::PushClick(col, row);
    Press({});
    EXPECT_EQ(Screen(), before) << "column " << col << ", row " << row;
  }
}

// Q has no entry in the command tables: the loop itself returns on it after upper-casing, leaving
// the B in the queue.
TEST(MainLoopTest, QEndsTheLoop) {
  StartNumbered(30);
  viewer_testing::PushKeys({Key{'q'}, Key{'B'}});
  mainloop::MainLoop();
  EXPECT_EQ(headless::PendingKeys(), 1);
}

struct SafeModeCase {
  const char* name;
  std::string source;
  std::string printer;  // VIEWER_PRINTER's value
  char key;
  std::string bottomRow;  // how the bottom row begins
};

void PrintTo(const SafeModeCase& c, std::ostream* out) { *out << c.name; }

class SafeModeTest : public testing::TestWithParam<SafeModeCase> {};

// This document permits everything and has a program line, so what stops a command is safe mode
// and not the document; the next one lacks the program line, leaving X nothing to start.
const std::string kMayPrintAndSend = "@print printer+file\n@text\n[X:prog]  Run a program\nText\n";
const std::string kPrintAndSendOnly = "@print printer+file\n@text\nText\n";

// What each command says in safe mode: nothing is started or written, but a printer device still
// prints and X without a program line still only redraws.
TEST_P(SafeModeTest, TurnsOffWhatRunsAProgramOrWritesAFile) {
  const SafeModeCase& c = GetParam();
  viewer_testing::StartViewer(c.source);
  // An assertion, because a printer setting that was refused would make the expected message
  // meaningless.
  ASSERT_TRUE(dos::ConfigurePrinter(c.printer));
  dos::safeMode = true;
  Press({Key{static_cast<uint8_t>(c.key)}});
  EXPECT_TRUE(headless::RowText(25).starts_with(c.bottomRow)) << headless::RowText(25);
  // Holds for each case, including those that are answered by a question or a plain redraw.
  EXPECT_TRUE(headless::ExecutedPrograms().empty());
}

// P is refused only for a file or a program as the target: a device gets as far as the question
// about the printer's type, and with no printer the usual message appears, not the one about safe
// mode.
INSTANTIATE_TEST_SUITE_P(
    CommandsAndTargets, SafeModeTest,
    testing::Values(
        SafeModeCase{"ProgramLine", kMayPrintAndSend, "", 'X',
                     "  Programs are turned off in safe mode.  Press any key.  "},
        SafeModeCase{"NoProgramLine", kPrintAndSendOnly, "", 'X',
                     " L:    1 100% "},
        SafeModeCase{"SendToFile", kMayPrintAndSend, "", 'T', "  Files are turned off in safe mode.  Press any key.  "},
        SafeModeCase{"PrintToAFile", kMayPrintAndSend, "file:/tmp/safe-mode-printout", 'P',
                     "  Printing to a file or a program is turned off in safe mode.  Press any key.  "},
        SafeModeCase{"PrintToAProgram", kMayPrintAndSend, "command:lp -o raw", 'P',
                     "  Printing to a file or a program is turned off in safe mode.  Press any key.  "},
        SafeModeCase{"PrintToADevice", kMayPrintAndSend, "device:/dev/null", 'P',
                     " <H>ewlett Packard laser compatible or <E>pson dot matrix compatible ? E "},
        SafeModeCase{"NoPrinter", kMayPrintAndSend, "", 'P', "  Printer not ready.  Press any key.  "}),
    [](const testing::TestParamInfo<SafeModeCase>& info) { return std::string(info.param.name); });

}  // namespace
