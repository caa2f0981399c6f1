// Tests of the output range question and of the output lines of a range.
#include "commands/range.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>

#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using view_state::view;
using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::PushKeys;

// Checks the range question through scripted keys and a headless screen, and the output lines
// through a small document with markup. Keys are queued before the call that reads them; when they
// run out, the headless platform throws ScriptEnded, which the tests use to freeze the screen
// while a question or message still stands. The view state is global, so the tests start a
// document first and may set its top line before asking.
constexpr std::string_view kQuestion = " <W>hole manuscript, <S>ection, s<C>reen, or <M>arked text? (or Esc) S ";

const std::vector<std::pair<std::string, int>> kSections{{"One", 2}, {"Two", 30}, {"Three", 60}};

// Runs the call until it waits for a key that the script does not have.
void UntilKeysRunOut(const std::function<void()>& call) {
  try {
    call();
    // Reaching this line means the call returned by itself, so the screen no longer shows the
    // question or message under test.
    ADD_FAILURE() << "the call did not wait for a key";
  } catch (const headless::ScriptEnded&) {
  }
}

struct RangeCase {
  const char* name;
  bool sections;
  int top;
  std::vector<Key> keys;
  std::optional<std::pair<int, int>> range;
};

class RangeAnswers : public testing::TestWithParam<RangeCase> {};

TEST_P(RangeAnswers, GiveTheirRange) {
  const RangeCase& c = GetParam();
  viewer_testing::StartNumbered(100, 25, c.sections ? kSections : std::vector<std::pair<std::string, int>>{});
  view.topLine = static_cast<uint16_t>(c.top);
  for (const Key& key : c.keys) PushKeys({key});
  const std::optional<range::OutputRange> range = range::ChooseOutputRange();
  // ASSERT stops the case here on a mismatch, so c.range is known to hold a value when the lines
  // are compared below.
  ASSERT_EQ(range.has_value(), c.range.has_value());
  if (range) {
    EXPECT_EQ(range->firstLine, c.range->first);
    EXPECT_EQ(range->lastLine, c.range->second);
  }
  // The question is gone: the status rows are back, the cursor hidden, the console in the text colour.
  EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
  // Bit 0x20 in the cursor's start line is the BIOS way of hiding it, so a value from 0x20 up
  // means hidden.
  EXPECT_GE(bios::ReadCursor().startLine, 0x20);
  EXPECT_EQ(dos::TextAttr(), schemes::state.scheme.text);
}

using Range = std::pair<int, int>;
INSTANTIATE_TEST_SUITE_P(
    Keys, RangeAnswers,
    testing::Values(RangeCase{"EnterIsTheSection", true, 35, {{'\r'}}, Range{30, 59}},
                    RangeCase{"SIsTheSection", true, 35, {{'S'}}, Range{30, 59}},
                    RangeCase{"SmallSIsTheSection", true, 35, {{'s'}}, Range{30, 59}},
                    RangeCase{"BeforeTheFirstSectionIsTheFirst", true, 1, {{'S'}}, Range{2, 29}},
                    RangeCase{"TheLastSectionEndsTheDocument", true, 70, {{'S'}}, Range{60, 100}},
                    RangeCase{"WithoutSectionsSIsTheWhole", false, 35, {{'S'}}, Range{1, 100}},
                    RangeCase{"WithoutSectionsEnterIsTheWhole", false, 35, {{'\r'}}, Range{1, 100}},
                    RangeCase{"WIsTheWhole", true, 35, {{'w'}}, Range{1, 100}},
                    RangeCase{"CIsTheScreen", true, 35, {{'C'}}, Range{35, 57}},
                    RangeCase{"CAtTheEndStopsAtTheLastLine", false, 90, {{'c'}}, Range{90, 100}},
                    RangeCase{"EscCancels", true, 35, {{0x1B}}, std::nullopt},
                    RangeCase{"OtherAndExtendedKeysAreIgnored", true, 35, {{'x'}, Extended('W'), Extended(0x1B), {'C'}},
                              Range{35, 57}}),
    [](const testing::TestParamInfo<RangeCase>& info) { return std::string(info.param.name); });

TEST(RangeQuestion, StandsOnTheBottomRowWithTheCursorOnItsOffer) {
  viewer_testing::StartNumbered(100);
  UntilKeysRunOut([] { range::ChooseOutputRange(); });
  EXPECT_EQ(headless::RowText(25), std::string(kQuestion) + std::string(80 - kQuestion.size(), ' '));
  EXPECT_EQ(headless::AttrAt(1, 25), schemes::state.messageAttr);
  EXPECT_EQ(headless::AttrAt(80, 25), schemes::state.messageAttr);
  const bios::CursorState cursor = bios::ReadCursor();
  // ReadCursor counts columns from 0 and the screen helpers from 1. The question ends in "S ", so
  // the offered letter stands one column before its last character.
  EXPECT_EQ(cursor.column + 1, static_cast<int>(kQuestion.size()) - 1);
  EXPECT_EQ(headless::CharAt(cursor.column + 1, 25), 'S');
  EXPECT_LT(cursor.startLine, 0x20);
}

TEST(RangeQuestion, FollowsAResizedScreen) {
  viewer_testing::StartNumbered(100);
  headless::SetRows(30);
  UntilKeysRunOut([] { range::ChooseOutputRange(); });
  // Trimmed drops the blanks at the end of the row, so the question is compared without its
  // closing blank.
  EXPECT_EQ(harness::Trimmed(30), std::string(kQuestion.substr(0, kQuestion.size() - 1)));
  EXPECT_EQ(bios::ReadCursor().row + 1, 30);
}

TEST(RangeQuestion, MarkedTextIsTheBlockFixedByTheQuestion) {
  viewer_testing::StartNumbered(100);
  Press({{'B'}});
  PushKeys({{'M'}});
  std::optional<range::OutputRange> range = range::ChooseOutputRange();
  ASSERT_TRUE(range);
  EXPECT_EQ(range->firstLine, 23);
  EXPECT_EQ(range->lastLine, 23);

  // A growing block stops growing at the question, whatever the answer.
  Press({{'B'}, {'B'}, Extended(input::kPgDn)});
  EXPECT_TRUE(view.blockGrowing);
  PushKeys({{0x1B}});
  EXPECT_FALSE(range::ChooseOutputRange());
  Press({Extended(input::kPgDn)});
  EXPECT_FALSE(view.blockGrowing);
  EXPECT_EQ(view.blockFirst, 23);
  EXPECT_EQ(view.blockLast, 45);
  PushKeys({{'M'}});
  range = range::ChooseOutputRange();
  ASSERT_TRUE(range);
  EXPECT_EQ(range->firstLine, 23);
  EXPECT_EQ(range->lastLine, 45);
}

TEST(RangeQuestion, MarkedTextWithoutABlockSaysSoAndCancels) {
  viewer_testing::StartNumbered(100);
  PushKeys({{'M'}});
  // M is the only key queued, so the message is still waiting for its key when the script ends.
  UntilKeysRunOut([] { range::ChooseOutputRange(); });
  const std::string message = "  No text has been marked.  Press \"B\" to mark a block.  Press any key.  ";
  EXPECT_EQ(harness::Trimmed(25).substr(0, message.size()), message);
  // The blank answers the message's "Press any key"; after it the call returns without a range and
  // the status row is back.
  PushKeys({{'M'}, {' '}});
  EXPECT_FALSE(range::ChooseOutputRange());
  EXPECT_EQ(harness::Trimmed(25).substr(0, 4), " L: ");
}

TEST(OutputLines, CarryTheMarginAndTheMarkupAndLeaveOutScreenOnlyLines) {
  viewer_testing::StartViewer(
      "@margin 3\n@text\n"
      "Text {b}bold{/b}\n"
      "-C-shown on the screen only\n"
      "\n"
      "@cells-plain A*3 B*2\n"
      "@cells-plain -*1 C*1 -*1\n"
      "[Xw:edit.com notes.txt]Edit the notes\n"
      "A~B{ff}C{tab}D\n" +
      std::string(255, 'x') + "\n");
  // In the expected texts \x06 and \x05 are what {b} and {/b} decode to, \x0C is {ff}, and {tab}
  // becomes eight blanks. Literals are split where the next letter is a hex digit. An empty line
  // still goes out as its margin, and the line of 255 x loses three to it.
  const struct {
    int n;
    bool kept;
    std::string text;
  } cases[] = {
      {1, true, "   Text \x06" "bold\x05"},
      {2, false, ""},
      {3, true, "   "},
      {4, true, "   AAABB"},
      {5, true, "   -C-"},  // a cell line is never screen-only
      {6, true, "   [Xw:edit.com notes.txt]Edit the notes"},
      {7, true, "   A~B\x0C" "C        D"},
      {8, true, "   " + std::string(252, 'x')},
  };
  for (const auto& c : cases) {
    range::OutputLine line;
    ASSERT_EQ(range::MakeOutputLine(c.n, line), c.kept) << c.n;
    if (c.kept) {
      EXPECT_EQ(line.text(), c.text) << c.n;
    }
  }
}

}  // namespace
