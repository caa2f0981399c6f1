// Tests of the search: the prompt, the Global/Local question, the scan with its percentage and Esc,
// the hit's place and highlight, the repeat, and the state kept between searches.
#include "commands/search.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "app/startup.h"
#include "document/decode.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "view/page.h"
#include "view/question.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "view/window.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::StartViewer;

// Drives the search mostly through the main loop with queued keys, then inspects the search state,
// the view, the screen cells and the headless clock. Find and Repeat each run the loop until the
// keys are used up, and the global state carries over to the next call, so one test can chain
// several commands. The clock tells a failed search, which pauses, from a hit or a cancel, which
// do not. Scans are frozen halfway by a Ctrl-Break that the scan itself reads. Some tests set the
// search text or the top line directly, which has to happen before the keys are run.
constexpr uint8_t kEnter = 13;
constexpr uint8_t kEsc = 27;
constexpr uint8_t kCtrlBreak = 3;
constexpr uint8_t kCtrlL = 12;
// Has to equal the pause of an unsuccessful search; the tests count failed searches in multiples
// of it.
constexpr uint64_t kPause = 1500;

// A document of `count` lines "filler N", with the given lines replaced, after the header lines.
std::string Document(int count, const std::map<int, std::string>& special, std::string_view header = "@title Test",
                     const std::vector<std::pair<std::string, int>>& sections = {}) {
  std::string source(header);
  source += "\n@text\n";
  for (int n = 1; n <= count; ++n) {
    // The section command goes in front of its first line and is not counted as a text line, so
    // the line numbers of the document stay as given.
    for (const auto& [title, start] : sections) {
      if (start == n) source += "@section " + title + "\n";
    }
    const auto line = special.find(n);
    source += line == special.end() ? "filler " + std::to_string(n) : line->second;
    source += "\n";
  }
  return source;
}

// ScriptEnded is the normal way out and leaves the state and screen as they are for the checks.
// ProgramEnded is not caught, because RunUntilBreak waits for it.
void RunLoop() {
  try {
    mainloop::MainLoop();
  } catch (const headless::ScriptEnded&) {
  }
}

// F, the text typed over the proposal (none: the proposal kept), Enter, then the answer to the
// Global/Local question.
void PushFind(std::string_view text, uint8_t scope = kEnter) {
  headless::PushKey('F');
  headless::PushText(text);
  headless::PushKey(kEnter);
  // The first Enter closes the prompt and this key answers the question. Enter as the answer keeps
  // the scope of the last search, which is global after a fresh start.
  headless::PushKey(scope);
}

void Find(std::string_view text, uint8_t scope = kEnter) {
  PushFind(text, scope);
  RunLoop();
}

void Repeat() {
  headless::PushKey('R');
  RunLoop();
}

// Runs the loop until a Ctrl-Break read during the scan ends the program, leaving the screen as
// the scan had it.
void RunUntilBreak() {
  // The break has to be the last key queued: keys before it are read first, one at each look at
  // the keyboard.
  headless::PushKey(kCtrlBreak);
  EXPECT_THROW(RunLoop(), headless::ProgramEnded);
}

// The columns of a row shown in the found attribute.
std::vector<int> HighlightedColumns(int row) {
  std::vector<int> cols;
  for (int col = 1; col <= bios::kColumns; ++col) {
    // Found cells are recognised by their attribute alone, so the result also shows cells that
    // were highlighted by mistake.
    if (headless::AttrAt(col, row) == search::state.foundAttr) cols.push_back(col);
  }
  return cols;
}

std::vector<int> Span(int first, int count) {
  std::vector<int> cols;
  for (int i = 0; i < count; ++i) cols.push_back(first + i);
  return cols;
}

// Takes the current row count, so it still finds the last row after the screen has been resized.
std::string BottomRow() { return headless::RowText(window::Rows()); }

TEST(SearchRepeatTest, NewSearchStartsAtTheRangeStartAndRepeatsGoOnBehindTheHit) {
  StartViewer(Document(200, {{3, "an apple"}, {30, "apple and APPLE"}, {60, "the Apple"}}));
  Find("apple");
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(search::state.resumeLine, 4);
  EXPECT_TRUE(search::state.enterRepeats);
  Repeat();
  EXPECT_EQ(view.topLine, 20);
  // Other commands leave the search state alone; a second occurrence on the hit line is skipped.
  headless::PushExtended(input::kPgDn);
  headless::PushKey('B');
  headless::PushExtended(input::kHome);
  headless::PushKey(kCtrlL);
  RunLoop();
  EXPECT_EQ(view.topLine, 50);
  // F again with the same text starts over at the first line of the range.
  Find("");
  EXPECT_EQ(view.topLine, 1);
  EXPECT_EQ(search::state.resumeLine, 4);
}

TEST(SearchRepeatTest, EnterRightAfterASearchRepeatsIt) {
  StartViewer(Document(200, {{20, "needle"}, {40, "needle"}, {60, "needle"}}));
  PushFind("needle");
  headless::PushKey(kEnter);
  headless::PushKey(kEnter);
  RunLoop();
  EXPECT_EQ(view.topLine, 50);
  // Another key ends the repeating: Enter does nothing after it.
  headless::PushExtended(input::kUp);
  headless::PushKey(kEnter);
  RunLoop();
  EXPECT_EQ(view.topLine, 49);
  EXPECT_FALSE(search::state.enterRepeats);
}

TEST(SearchRepeatTest, RepeatPastTheLastHitFailsAndKeepsTheView) {
  StartViewer(Document(100, {{50, "needle"}}));
  Find("needle");
  ASSERT_EQ(view.topLine, 40);
  const uint64_t before = headless::ClockMilliseconds();
  Repeat();
  EXPECT_EQ(view.topLine, 40);
  EXPECT_EQ(search::state.resumeLine, 51);
  EXPECT_EQ(headless::ClockMilliseconds() - before, kPause);
  EXPECT_EQ(BottomRow().substr(0, 4), " L: ");
}

TEST(SearchRepeatTest, EmptyTextFailsAndThenRepeatDoesNothing) {
  StartViewer(Document(50, {}));
  Find("");
  // An empty key matches no line, so the scan runs through all 50 lines and ends in the pause.
  EXPECT_EQ(headless::ClockMilliseconds(), kPause);
  EXPECT_TRUE(search::state.enterRepeats);
  Repeat();
  headless::PushKey(kCtrlL);
  RunLoop();
  // The clock has not moved on: with an empty search text, neither R nor Ctrl-L starts a scan that
  // could fail and pause again.
  EXPECT_EQ(headless::ClockMilliseconds(), kPause);
}

TEST(SearchRepeatTest, RepeatNeverScansBeforeTheRangeOfTheLastNewSearch) {
  // Sections start at 1, 50 and 100; a global hit on line 10, then a local search in the last
  // section that finds nothing: R must not go back to line 60 in the middle section.
  StartViewer(Document(150, {{10, "needle"}, {60, "needle"}}, "@title Test", {{"A", 1}, {"B", 50}, {"C", 100}}));
  Find("needle");
  ASSERT_EQ(view.topLine, 1);
  view.topLine = 100;
  Find("", 'L');
  EXPECT_EQ(search::state.searchFirst, 100);
  EXPECT_EQ(search::state.searchLast, 150);
  Repeat();
  EXPECT_EQ(view.topLine, 100);
  // One pause belongs to the local search and one to its repeat, so both failed.
  EXPECT_EQ(headless::ClockMilliseconds(), 2 * kPause);
}

TEST(SearchCaseTest, OnlyLettersAToZAreCaseBlind) {
  StartViewer(Document(10, {{2, "xAbCx"}, {4, "\u00c4 upper"}, {6, "\u00e4 lower"}}));
  struct Case {
    std::string text;
    int line;  // 0: not found
  };
  for (const Case& c : {Case{"abc", 2}, Case{"ABC", 2}, Case{"\x84", 6}, Case{"\x8e", 4}, Case{"\x84 UPPER", 0}}) {
    // The editor cannot type characters from 128: the text is proposed and taken with Enter.
    search::state.searchText = c.text;
    view.topLine = 1;
    // A failed search does not touch resumeLine, so without this reset the hit of the previous
    // case would pass for a hit of this one.
    search::state.resumeLine = 0;
    Find("");
    EXPECT_EQ(search::state.resumeLine, c.line == 0 ? 0 : c.line + 1) << c.text;
  }
}

struct HitCase {
  int lines;
  int hitLine;
  int topLine;
  int row;
};

class HitPlaceTest : public testing::TestWithParam<HitCase> {};

TEST_P(HitPlaceTest, PutsTheHitNearTheMiddleAndHighlightsItBehindTheMargin) {
  const HitCase& c = GetParam();
  StartViewer(Document(c.lines, {{c.hitLine, "some needle here"}}, "@title Test\n@margin 3"));
  Find("NEEDLE");
  EXPECT_EQ(view.topLine, c.topLine);
  EXPECT_EQ(harness::Trimmed(c.row), "   some needle here");
  // Three margin blanks and the five characters of "some " put the word at column 9.
  EXPECT_EQ(HighlightedColumns(c.row), Span(9, 6));
  // The loop runs only when the hit is the document's last line: the view is not pulled back to
  // fill the page, so the rows below stay blank.
  for (int row = c.row + 1; row <= 24 && c.hitLine == c.lines; ++row) EXPECT_EQ(harness::Trimmed(row), "");
}

INSTANTIATE_TEST_SUITE_P(Lines, HitPlaceTest,
                         testing::Values(HitCase{200, 5, 1, 6}, HitCase{200, 11, 1, 12}, HitCase{200, 100, 90, 12},
                                         HitCase{100, 100, 90, 12}),
                         [](const testing::TestParamInfo<HitCase>& info) {
                           return "Line" + std::to_string(info.param.hitLine) + "Of" + std::to_string(info.param.lines);
                         });

struct ColumnCase {
  const char* name;
  std::string line;
  std::string text;
  std::vector<int> highlighted;  // on a page without sideways offset, margin 2
};

class HighlightColumnTest : public testing::TestWithParam<ColumnCase> {};

TEST_P(HighlightColumnTest, MarksTheCellsThatShowTheFoundText) {
  const ColumnCase& c = GetParam();
  StartViewer(Document(20, {{5, c.line}}, "@title Test\n@margin 2"));
  // Proposed and taken with Enter: the editor cannot type a form feed.
  search::state.searchText = c.text;
  Find("");
  ASSERT_EQ(search::state.resumeLine, 6);
  EXPECT_EQ(HighlightedColumns(6), c.highlighted);
  EXPECT_EQ(view.sideOffset, 0);
}

// With margin 2 the first shown character stands in column 3. Hidden tags, bold codes and the page
// break ~ take no column: "b~c" covers just columns 4 and 5, and of "-C-s" only the s can be
// marked. A tab takes eight columns, so the word behind it starts at 2 + 8 + 1 = 11.
INSTANTIATE_TEST_SUITE_P(
    Lines, HighlightColumnTest,
    testing::Values(
        // Shown as "Find the needle": three columns left of its place in the plain text.
        ColumnCase{"ScreenOnlyLine", "-C-Find the needle", "needle", Span(12, 6)},
        ColumnCase{"ProgramLine", "[Xp:prog]Run needle", "needle", Span(7, 6)},
        ColumnCase{"ProgramTagClosedAtOnce", "[X]Run needle", "needle", Span(7, 6)},
        ColumnCase{"TextInsideTheHiddenTag", "-C-shown", "-C-s", {3}},
        ColumnCase{"PageBreakBeforeTheHit", "one~two needle", "needle", Span(10, 6)},
        ColumnCase{"PageBreakInsideTheHit", "ab~cd", "b~c", {4, 5}},
        ColumnCase{"MarkupTakesNoColumn", "{b}bold{/b} needle", "needle", Span(8, 6)},
        ColumnCase{"TabIsEightBlanks", "\tneedle", "needle", Span(11, 6)},
        ColumnCase{"FormFeedShowsAsBlank", "a{ff}b", "a\x0c" "b", {3, 4, 5}},
        ColumnCase{"CellLineHasNoMargin", "@cells-plain a*5 N*1 e*1", "ne", {6, 7}}),
    [](const testing::TestParamInfo<ColumnCase>& info) { return std::string(info.param.name); });

struct SidewaysCase {
  const char* name;
  std::string line;
  int startOffset;
  int offset;           // after the hit
  int firstHighlighted;  // screen column of the first found character
};

class SidewaysHitTest : public testing::TestWithParam<SidewaysCase> {};

TEST_P(SidewaysHitTest, ScrollsOnlyAsFarAsTheFoundTextNeeds) {
  const SidewaysCase& c = GetParam();
  StartViewer(Document(20, {{5, c.line}}));
  view.sideOffset = static_cast<uint8_t>(c.startOffset);
  page::DrawPage();
  Find("needle");
  ASSERT_EQ(search::state.resumeLine, 6);
  EXPECT_EQ(view.sideOffset, c.offset);
  // A hit at column c is shown at c minus the offset, so offset and highlight together check that
  // the view moved by the right amount.
  EXPECT_EQ(HighlightedColumns(6), Span(c.firstHighlighted, 6));
  EXPECT_EQ(headless::RowText(6).substr(c.firstHighlighted - 1, 6), "needle");
}

// The view moves only when the found text is not fully visible. Columns 102 to 107 need offset 35
// and are then shown at 67 to 72, while columns 50 to 55 are visible at offset 20 and leave it
// alone. Columns 75 to 80 fit when the line ends there; when it goes on, the right marker would
// cover the end, so the offset becomes 8.
INSTANTIATE_TEST_SUITE_P(
    Lines, SidewaysHitTest,
    testing::Values(SidewaysCase{"BeyondColumn80", std::string(100, 'x') + " needle", 0, 35, 67},
                    SidewaysCase{"VisibleInAScrolledView", std::string(49, 'x') + "needle", 20, 20, 30},
                    SidewaysCase{"LeftOfAScrolledView", "123456789needle", 40, 0, 10},
                    SidewaysCase{"LeftOfAFarScrolledView", std::string(89, 'x') + "needle" + std::string(60, 'y'), 150,
                                 80, 10},
                    SidewaysCase{"EndingInColumn80", std::string(74, 'x') + "needle", 0, 0, 75},
                    SidewaysCase{"UnderTheRightMarker", std::string(74, 'x') + "needle and more", 0, 8, 67}),
    [](const testing::TestParamInfo<SidewaysCase>& info) { return std::string(info.param.name); });

TEST(SearchScanTest, ShowsThePercentageOnEvery80thLine) {
  struct Case {
    int discarded;  // keys read and thrown away before the Ctrl-Break
    const char* shown;
  };
  for (const Case& c : {Case{0, " Searching (    ) "}, Case{1, " Searching ( 20%) "}, Case{2, " Searching ( 40%) "}}) {
    StartViewer(Document(400, {}));
    PushFind("missing");
    for (int i = 0; i < c.discarded; ++i) headless::PushKey('x');
    RunUntilBreak();
    EXPECT_EQ(BottomRow().substr(0, 18), c.shown);
    EXPECT_EQ(headless::AttrAt(14, 25), schemes::state.messageAttr);
  }
}

TEST(SearchScanTest, ShortRangeNeverLooksAtTheKeyboard) {
  StartViewer(Document(79, {}));
  PushFind("missing");
  // No line number up to 79 is a multiple of 80, so the break stays queued until the main loop
  // reads it after the search.
  RunUntilBreak();
  // The scan ran to its end: the pause is over and the status rows are back.
  EXPECT_EQ(headless::ClockMilliseconds(), kPause);
  EXPECT_EQ(BottomRow().substr(0, 4), " L: ");
}

TEST(SearchScanTest, RepeatDoesNotLookAtTheKeyboardOnItsFirstLine) {
  StartViewer(Document(400, {{79, "needle"}}));
  Find("needle");
  headless::PushKey('R');
  headless::PushKey('x');
  RunUntilBreak();
  // Line 80 went by: the key was read at line 160.
  EXPECT_EQ(BottomRow().substr(0, 18), " Searching ( 40%) ");
}

TEST(SearchScanTest, EscDuringTheScanAbandonsItSilently) {
  StartViewer(Document(400, {{300, "needle"}}));
  view.topLine = 7;
  page::DrawPage();
  PushFind("needle");
  headless::PushKey(kEsc);
  RunLoop();
  EXPECT_EQ(view.topLine, 7);
  EXPECT_EQ(search::state.resumeLine, 0);
  // An abandoned scan does not pause; that sets it apart from a search that found nothing.
  EXPECT_EQ(headless::ClockMilliseconds(), 0u);
  EXPECT_EQ(BottomRow().substr(0, 4), " L: ");
  EXPECT_EQ(harness::Trimmed(2), "filler 7");
  // An extended key is no Esc: the scan goes on to the hit.
  PushFind("needle");
  headless::PushExtended(kEsc);
  RunLoop();
  EXPECT_EQ(search::state.resumeLine, 301);
}

TEST(SearchQuestionTest, EscAtThePromptKeepsTheTextAndStopsRepeating) {
  StartViewer(Document(100, {{50, "needle"}}));
  Find("needle");
  ASSERT_TRUE(search::state.enterRepeats);
  headless::PushKey('F');
  headless::PushText("other");
  headless::PushKey(kEsc);
  RunLoop();
  // On Esc the prompt hands back the text it proposed, so "other" is lost and the last search text
  // is stored again.
  EXPECT_EQ(search::state.searchText, "needle");
  EXPECT_FALSE(search::state.enterRepeats);
  EXPECT_EQ(headless::ClockMilliseconds(), 0u);
}

TEST(SearchQuestionTest, EscAtTheScopeQuestionSetsTheRangeButDoesNotScan) {
  StartViewer(Document(150, {{60, "needle"}}, "@title Test", {{"A", 1}, {"B", 50}, {"C", 100}}));
  search::state.globalSearch = false;
  view.topLine = 55;
  Find("needle", kEsc);
  // enterRepeats is set as soon as the prompt ends with Enter; Esc at the later question does not
  // take it back.
  EXPECT_TRUE(search::state.enterRepeats);
  EXPECT_FALSE(search::state.globalSearch);
  EXPECT_EQ(search::state.searchFirst, 50);
  EXPECT_EQ(search::state.searchLast, 99);
  EXPECT_EQ(search::state.resumeLine, 0);
  EXPECT_EQ(view.topLine, 55);
  EXPECT_EQ(BottomRow().substr(0, 4), " L: ");
}

TEST(SearchQuestionTest, ScopeQuestionOffersTheLastAnswerUnderTheCursor) {
  StartViewer(Document(30, {}));
  for (const bool global : {true, false}) {
    search::state.globalSearch = global;
    headless::PushKey('F');
    // This Enter closes the prompt with its proposed text; no key is left for the question, so it
    // is still on the screen for the checks.
    headless::PushKey(kEnter);
    RunLoop();
    EXPECT_EQ(BottomRow().substr(0, 31), std::string(" <G>lobal or <L>ocal search? ") + (global ? "G " : "L "));
    // The question takes 29 columns, so the offered letter and the cursor stand in column 30.
    EXPECT_EQ(popups::CursorCol(), 30);
    EXPECT_EQ(headless::AttrAt(30, 25), schemes::state.messageAttr);
  }
}

TEST(SearchQuestionTest, ScopeQuestionTakesGAndLInAnyCaseAndIgnoresOtherKeys) {
  StartViewer(Document(150, {{20, "needle"}, {60, "needle"}}, "@title Test", {{"A", 1}, {"B", 50}, {"C", 100}}));
  view.topLine = 55;
  headless::PushKey('F');
  headless::PushText("needle");
  headless::PushKey(kEnter);
  headless::PushKey('x');
  headless::PushExtended('G');  // a scan code, not the letter
  headless::PushKey('l');
  RunLoop();
  EXPECT_FALSE(search::state.globalSearch);
  EXPECT_EQ(search::state.resumeLine, 61);
  view.topLine = 55;
  Find("", 'g');
  EXPECT_TRUE(search::state.globalSearch);
  EXPECT_EQ(search::state.resumeLine, 21);
}

TEST(SearchQuestionTest, LocalSearchWithoutSectionsCoversTheWholeDocument) {
  StartViewer(Document(300, {{299, "needle"}}));
  view.topLine = 100;
  Find("needle", 'L');
  // Without sections the current section is the whole document, so L gives the same range as G
  // even with the top line at 100.
  EXPECT_EQ(search::state.searchFirst, 1);
  EXPECT_EQ(search::state.searchLast, 300);
  EXPECT_EQ(view.topLine, 289);
}

class BottomPromptTest : public testing::Test {
 protected:
  void SetUp() override { StartViewer(Document(30, {})); }
};

TEST_F(BottomPromptTest, EditsInAFieldBehindThePromptInTheMessageColours) {
  std::string text;
  uint8_t key = 0;
  headless::PushExtended(input::kEnd);
  // The End key is accepted but does not finish the edit, so the exception leaves the prompt open
  // on the screen for the checks.
  EXPECT_THROW(question::BottomPrompt("Name: ", "abc", text, key), headless::ScriptEnded);
  EXPECT_EQ(BottomRow().substr(0, 44), " Name: abc" + std::string(34, ' '));
  EXPECT_EQ(headless::AttrAt(2, 25), 0x1F);
  // The prompt ends in column 7 and the field is 37 columns wide, which makes 44 its last column.
  EXPECT_EQ(headless::AttrAt(7 + 37, 25), 0x1F);
  // The End key puts the cursor behind "abc", which fills columns 8 to 10.
  EXPECT_EQ(popups::CursorCol(), 11);
}

TEST_F(BottomPromptTest, EndsWithTheStatusRowsAndTheCursorHiddenAtTheTopLeft) {
  std::string text;
  uint8_t key = 0;
  headless::PushText("xyz");
  headless::PushKey(kEnter);
  question::BottomPrompt("Name: ", "abc", text, key);
  EXPECT_EQ(text, "xyz");
  EXPECT_EQ(key, kEnter);
  EXPECT_EQ(BottomRow().substr(0, 4), " L: ");
  EXPECT_EQ(popups::CursorCol(), 1);
  EXPECT_EQ(dos::WhereY(), 1);
  EXPECT_EQ(dos::TextAttr(), schemes::state.scheme.text);
  // Bit 0x20 in the start line is the BIOS flag for a hidden cursor.
  EXPECT_EQ(bios::ReadCursor().startLine & 0x20, 0x20);
}

TEST_F(BottomPromptTest, EscGivesBackTheInitialTextEvenWhenLongerThanTheField) {
  // At 50 characters the text is longer than the 37 columns of the field, so a result taken from
  // the field would come back cut.
  const std::string initial(50, 'q');
  std::string text;
  uint8_t key = 0;
  headless::PushText("xyz");
  headless::PushKey(kEsc);
  question::BottomPrompt("File: ", initial, text, key);
  EXPECT_EQ(text, initial);
  EXPECT_EQ(key, kEsc);
}

TEST(SearchResizeTest, APromptOverAScreenThatGrewLeavesNoTraces) {
  StartViewer(Document(100, {{50, "needle"}}));
  // The screen grows after the first page was drawn and before the prompt opens, so row 25 still
  // holds the old status row at that moment.
  headless::SetRows(50);
  headless::PushText("needle");
  headless::PushKey(kEnter);
  headless::PushKey(kEnter);
  search::FindText(false);
  EXPECT_EQ(window::Rows(), 50);
  EXPECT_EQ(view.topLine, 40);
  EXPECT_EQ(harness::Trimmed(25), "filler 63");
  EXPECT_EQ(headless::RowText(50).substr(0, 4), " L: ");
  EXPECT_EQ(HighlightedColumns(12), Span(1, 6));
}

}  // namespace
