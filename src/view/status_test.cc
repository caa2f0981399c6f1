// Tests of the status rows, the section name on the top row, messages and the writing services.
#include "view/status.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "app/startup.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "viewer_testing.h"

namespace {

using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::StartNumbered;
using viewer_testing::StartViewer;

std::string Padded(std::string text, std::size_t width) {
  text.resize(width, ' ');
  return text;
}

// Columns first..first + length - 1 of a row.
std::string Columns(int row, int first, int length) { return headless::RowText(row).substr(first - 1, length); }

TEST(StatusRowsTest, WithoutSectionsAndWithoutPrinting) {
  StartNumbered(100, 25, {}, "@title Test Doc");
  // The hints without sections take 16 columns, which leaves 64 for the title.
  EXPECT_EQ(headless::RowText(1), Padded("Test Doc", 64) + " <H>elp, <I>nfo ");
  EXPECT_EQ(headless::RowText(25), " L:   23  23% \x18/\x19, PgUp/Dn,Hm,End, <F>ind, <R>epeat, " +
                                       std::string(19, ' ') + " <Q>uit ");
  for (const int col : {1, 40, 80}) {
    EXPECT_EQ(headless::AttrAt(col, 1), schemes::state.scheme.statusBar);
    EXPECT_EQ(headless::AttrAt(col, 25), schemes::state.scheme.statusBar);
  }
}

TEST(StatusRowsTest, PrintHintFollowsThePermission) {
  struct Case {
    const char* permission;
    std::string hint;
  };
  for (const Case& c : {Case{"none", ""}, Case{"printer", "<P>rint, "}, Case{"printer+file", "<P>rint, <T>o file,"}}) {
    StartNumbered(30, 25, {}, std::string("@print ") + c.permission);
    // The label, position, arrows and movement hints take 53 columns, so the print part starts at
    // column 54. The 27 columns read are its 19 and the 8 of the quit hint, which must not move
    // with the permission.
    EXPECT_EQ(Columns(25, 54, 27), Padded(c.hint, 19) + " <Q>uit ") << c.permission;
  }
}

TEST(StatusRowsTest, HintsWithSectionsDependOnTheHelpFile) {
  StartNumbered(60, 25, {{"Alpha", 1}, {"Beta", 30}}, "@title Doc");
  for (const bool help : {false, true}) {
    status::ShowHelpHint(help);
    // ShowHelpHint just sets the flag; the redraw brings it to the screen.
    status::DrawStatusLine();
    const std::string hints = help ? " F1, <M>enu, <I>nfo " : "<M>enu, <I>nfo ";
    // The hints end at column 80, so 20 characters start at column 61 and 15 at column 66.
    EXPECT_EQ(Columns(1, 81 - static_cast<int>(hints.size()), static_cast<int>(hints.size())), hints);
  }
}

struct PositionCase {
  int lines;
  int topLine;
  const char* shown;  // columns 4 to 13 of the bottom row
};

class PositionTest : public testing::TestWithParam<PositionCase> {};

TEST_P(PositionTest, ShowsLastVisibleLineAndRoundedPercentage) {
  const PositionCase& c = GetParam();
  std::string source = "@text\n";
  for (int n = 0; n < c.lines; ++n) source += "x\n";
  StartViewer(source);
  // Set directly, without a paging command, so that the case depends on ShowPosition alone.
  view_state::view.topLine = static_cast<uint16_t>(c.topLine);
  status::ShowPosition();
  EXPECT_EQ(Columns(25, 4, 10), c.shown);
}

INSTANTIATE_TEST_SUITE_P(Documents, PositionTest,
                         testing::Values(PositionCase{54, 1, "   23  43%"}, PositionCase{54, 32, "   54 100%"},
                                         PositionCase{200, 1, "   23  12%"},  // 11.5 rounds up
                                         PositionCase{10, 1, "   10 100%"}, PositionCase{12000, 11978, "12000 100%"},
                                         PositionCase{12000, 1, "   23   0%"}));

TEST(PositionTest, LastPageAfterEndShowsHundredPercent) {
  StartNumbered(1000);
  Press({Extended(input::kEnd)});
  // The line number takes five columns and the percentage five, so 1000 and 100% each show one
  // blank in front.
  EXPECT_EQ(Columns(25, 4, 10), " 1000 100%");
}

class SectionNameTest : public testing::Test {
 protected:
  void Start(const std::string& title, const std::string& first, const std::string& second, bool help) {
    StartNumbered(60, 25, {{first, 1}, {second, 30}}, "@title " + title);
    status::ShowHelpHint(help);
    status::DrawStatusLine();
  }
};

TEST_F(SectionNameTest, CentredInTheAreaBeforeTheHints) {
  struct Case {
    bool help;
    int column;  // where the section mark stands
  };
  // Title of 3: the area starts at column 6 and ends at 65 (60 with the help hint).
  for (const Case& c : {Case{false, 32}, Case{true, 30}}) {
    Start("Doc", "Intro", "Other", c.help);
    // The mark and the name take 7 columns. In columns 6 to 65 that leaves 53, half of it rounded
    // down is 26, and the mark stands at 6 + 26 = 32. In columns 6 to 60 it is 6 + 24 = 30.
    EXPECT_EQ(Columns(1, c.column, 7), "\x15-Intro") << c.help;
    EXPECT_EQ(Columns(1, 4, c.column - 4), std::string(c.column - 4, ' '));
    const int areaEnd = c.help ? 60 : 65;
    // From behind the name up to the column before the area's end.
    EXPECT_EQ(Columns(1, c.column + 7, areaEnd - c.column - 7), std::string(areaEnd - c.column - 7, ' '));
  }
}

TEST_F(SectionNameTest, LongNameAfterLongTitleStartsRightBehindTheTitle) {
  const std::string title = "Twenty-seven characters ttl";
  const std::string name = "A section name of thirty-eight letters";
  // The lengths decide which branch of ShowSectionName runs, so they are checked before the test
  // relies on them.
  ASSERT_EQ(title.size(), 27u);
  ASSERT_EQ(name.size(), 38u);
  Start(title, name, "Short", true);
  EXPECT_EQ(Columns(1, 1, 28), title + " ");
  // Mark and name take 40 columns, more than the 32 from 29 to 60, so the text starts at the left
  // of the area instead of being centred.
  EXPECT_EQ(Columns(1, 29, 40), "\x15-" + name);
}

TEST_F(SectionNameTest, ShorterNameLeavesNothingOfTheLongerOne) {
  Start("Doc", "A rather long name of a section", "B", false);
  Press({Key{'+'}});
  // The mark and "B" take 3 columns, centred at 6 + 28 = 34. The 33 columns before and the 28
  // behind must be blank apart from the title, though the longer name covered part of them.
  EXPECT_EQ(harness::Trimmed(1).substr(0, 64), Padded("Doc", 33) + "\x15-B" + std::string(28, ' '));
}

TEST_F(SectionNameTest, LinesBeforeTheFirstSectionShowTheFirst) {
  StartNumbered(60, 25, {{"First", 10}, {"Second", 30}}, "@title Doc");
  EXPECT_NE(headless::RowText(1).find("\x15-First"), std::string::npos);
}

TEST(MessageTest, ShowsOnTheBottomRowUntilAKey) {
  StartNumbered(30);
  const std::string statusRow = headless::RowText(25);
  const std::string text(70, 'm');
  // With no key in the script the wait inside ShowMessage throws, before the status rows are drawn
  // again, so the message can be examined on the screen.
  EXPECT_THROW(status::ShowMessage(text), headless::ScriptEnded);
  // Two blanks, 70 letters and the 19 characters of the ending make 91, cut to 80: just 8
  // characters of the ending remain.
  EXPECT_EQ(headless::RowText(25), "  " + text + ".  Press");
  EXPECT_EQ(headless::AttrAt(1, 25), schemes::state.messageAttr);
  EXPECT_EQ(headless::AttrAt(80, 25), schemes::state.messageAttr);

  // With a key waiting, ShowMessage returns: the row must be as before and the key used up.
  headless::PushKey('x');
  status::ShowMessage("Short");
  EXPECT_EQ(headless::RowText(25), statusRow);
  EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST(MessageTest, ShortMessageLeavesTheRestOfTheRow) {
  StartNumbered(30);
  EXPECT_THROW(status::ShowMessage("Oops"), headless::ScriptEnded);
  // 2 + 4 + 19 = 25 columns are written; the quit hint at the row's end stays in view.
  EXPECT_EQ(Columns(25, 1, 25), "  Oops.  Press any key.  ");
  EXPECT_EQ(Columns(25, 73, 8), " <Q>uit ");
}

// The hints of the status rows by the cells a click is on: every cell of a hint's word, and no
// cell beside it.
class HintAtTest : public testing::Test {
 protected:
  // A document with sections, printing and a file, help found; the title holds words of hints.
  void SetUp() override {
    // The title repeats words that are hints as well, so a search that began at column 1 would
    // take the title for them.
    StartNumbered(60, 25, {{"Alpha", 1}, {"Beta", 30}}, "@title F1 <M>enu End\n@print printer+file");
    status::ShowHelpHint(true);
    status::DrawStatusLine();
  }
  // The word's first column on the row, from the given column on.
  static int ColumnOf(std::string_view word, int row, int from = 1) {
    // The search counts from 0 and columns from 1, hence the - 1 and the + 1. A word that isn't
    // there gives 0, which no column has.
    return static_cast<int>(headless::RowText(row).find(word, from - 1)) + 1;
  }
  static std::optional<status::HintKey> At(int col, int row) { return status::HintAt(col, row); }
};

TEST_F(HintAtTest, EveryCellOfAHintGivesItsKey) {
  const struct {
    std::string_view word;
    int row;
    uint8_t key;
    bool extended;
  } cases[] = {
      {"F1", 1, input::kF1, true},         {"<M>enu", 1, 'M', false},      {"<I>nfo", 1, 'I', false},
      {"\x18", 25, input::kUp, true},      {"\x19", 25, input::kDown, true}, {"PgUp", 25, input::kPgUp, true},
      {"Dn", 25, input::kPgDn, true},       {"Hm", 25, input::kHome, true},   {"End", 25, input::kEnd, true},
      {"<F>ind", 25, 'F', false},           {"<R>epeat", 25, 'R', false},     {"<P>rint", 25, 'P', false},
      {"<T>o file", 25, 'T', false},        {"<Q>uit", 25, 'Q', false},
  };
  for (const auto& c : cases) {
    // On the top row the search starts at column 60, behind the words in the title; the hints
    // start at column 61.
    const int first = ColumnOf(c.word, c.row, c.row == 1 ? 60 : 1);
    ASSERT_GT(first, 0) << c.word;
    for (int col = first; col < first + static_cast<int>(c.word.size()); ++col) {
      const std::optional<status::HintKey> hint = At(col, c.row);
      ASSERT_TRUE(hint) << c.word << " at column " << col;
      EXPECT_EQ(hint->key, c.key) << c.word;
      EXPECT_EQ(hint->extended, c.extended) << c.word;
    }
    EXPECT_FALSE(At(first - 1, c.row).has_value() && At(first - 1, c.row)->key == c.key) << "before " << c.word;
  }
}

TEST_F(HintAtTest, NoHintWhereNoneShows) {
  // The arrows stand on columns 15 and 17, so 14 and 16 are the cells right beside them.
  for (const int col : {1, 3, 7, 14, 16}) EXPECT_FALSE(At(col, 25)) << "bottom row, column " << col;  // " L:", the position, "/"
  // Searched from column 1, these words are found in the title and not among the hints.
  for (const int col : {ColumnOf("F1", 1), ColumnOf("<M>enu", 1), ColumnOf("End", 1), 80}) {
    EXPECT_FALSE(At(col, 1)) << "top row, column " << col;  // the title's words, the blank at the end
  }
  EXPECT_FALSE(At(10, 12)) << "the text window";
  // The columns are read before the note is shown, since it covers the words that ColumnOf looks
  // for.
  const int pgUp = ColumnOf("PgUp", 25), quit = ColumnOf("<Q>uit", 25);
  // The 21 characters fill columns 15 to 35 and so cover PgUp; the quit hint further right is
  // covered by the blanks that pad the note to the edge.
  status::ShowNote("A note over the hints");
  EXPECT_FALSE(At(pgUp, 25)) << "under the note";
  EXPECT_FALSE(At(quit, 25)) << "under the blanks behind the note";
}

TEST(HintAtWithoutSections, HelpAndInfoOnTheTopRow) {
  StartNumbered(60, 25, {}, "@title Doc");
  const std::string top = headless::RowText(1);
  const int help = static_cast<int>(top.find("<H>elp")) + 1, info = static_cast<int>(top.find("<I>nfo")) + 1;
  // The word has six characters, so help + 5 is its last cell.
  ASSERT_TRUE(status::HintAt(help + 5, 1));
  EXPECT_EQ(status::HintAt(help + 5, 1)->key, 'H');
  ASSERT_TRUE(status::HintAt(info, 1));
  EXPECT_EQ(status::HintAt(info, 1)->key, 'I');
  EXPECT_FALSE(status::HintAt(static_cast<int>(top.find("<P>rint")) + 1, 25)) << "no print hint without printing";
}

TEST(WriteServicesTest, WriteCentredCentresOrStartsAtTheLeft) {
  struct Case {
    int x1, x2;
    std::string text;
    int column;
  };
  // The column is x1 plus half the free width, rounded down: "abc" in 80 columns leaves 77, so 1 +
  // 38 = 39, and "abcd" in columns 10 to 20 leaves 7, so 10 + 3 = 13. Text that just fits or is
  // too long starts at x1.
  for (const Case& c : {Case{1, 80, "abc", 39}, Case{1, 80, " Help ", 38}, Case{10, 20, "abcd", 13},
                        Case{10, 20, std::string(11, 'w'), 10}, Case{10, 20, std::string(15, 'w'), 10}}) {
    harness::StartClean();
    screen::WriteCentred(c.x1, c.x2, 3, screen::Attr{0x4E}, c.text);
    EXPECT_EQ(Columns(3, c.column, static_cast<int>(c.text.size())), c.text) << c.text;
    // The cell before the text must still be blank, which shows that nothing was written further
    // left.
    EXPECT_EQ(headless::CharAt(c.column - 1, 3), ' ') << c.text;
    EXPECT_EQ(headless::AttrAt(c.column, 3), 0x4E);
  }
}

TEST(WriteServicesTest, WriteAtCursorUsesTheConsoleAttributeAndMovesTheCursor) {
  harness::StartClean();
  dos::GotoXY(5, 3);
  dos::SetTextAttr(0x1E);
  status::WriteAtCursor("abc");
  EXPECT_EQ(Columns(3, 5, 3), "abc");
  // Column 7 holds the last of the three characters, so the attribute reaches to the text's end.
  EXPECT_EQ(headless::AttrAt(7, 3), 0x1E);
  EXPECT_EQ(dos::WhereX(), 8);
  EXPECT_EQ(dos::WhereY(), 3);
}

}  // namespace
