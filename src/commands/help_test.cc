// Tests of the help viewer: the framed full-screen window, the highlighted labels, the lines that
// fit, bad help files, the message when the file is missing, and the help text written into the
// program: read as a file is, and shown only where no file is found.
#include "commands/help.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "harness.h"
#include "platform/headless/headless.h"
#include "viewer_testing.h"

namespace {

using viewer_testing::Key;
using viewer_testing::Press;

// These tests press H in a running viewer and read back the characters and attributes of the
// headless screen. The file is written first, then the scratch folder becomes the current one,
// then the viewer starts, because the search for the file happens at start-up and begins in the
// current folder. The file is opened again when H is pressed, so a test can change or remove it in
// between. When the scripted keys run out, the help window is still on the screen to be examined;
// a further key closes it.
constexpr uint8_t kWindow = 0x1F;     // white on blue
constexpr uint8_t kHighlight = 0x1E;  // yellow on blue

// Help lines "Topic n: text n" for n from 1 to count.
std::string Topics(int count) {
  std::string text;
  for (int n = 1; n <= count; ++n) text += "Topic " + std::to_string(n) + ": text " + std::to_string(n) + "\n";
  return text;
}

class HelpTest : public testing::Test {
 protected:
  void TearDown() override {
    std::filesystem::current_path(previous_);
    help::builtInHelp = nullptr;
  }

  // Starts a viewer on `rows` rows in a directory whose help file holds the bytes.
  void StartWithHelp(const std::string& bytes, int rows = 25, std::string_view adapter = "vga", int videoMode = 3) {
    std::ofstream(path_, std::ios::binary) << bytes;
    StartInScratch(rows, adapter, videoMode);
  }
  // The same in a directory without a help file.
  void StartWithoutHelp(int rows = 25) {
    std::remove(path_.c_str());
    StartInScratch(rows, "vga", 3);
  }
  // The program's help slot filled with the bytes, as the packer fills a viewer's.
  void WriteIn(const std::string& bytes) {
    slot_ = std::make_unique<document::HelpSlot>();
    slot_->marker = document::kFilledHelpSlotMarker;
    slot_->length = static_cast<uint32_t>(bytes.size());
    std::copy(bytes.begin(), bytes.end(), slot_->text.begin());
    help::builtInHelp = slot_.get();
  }

  harness::ScratchDir dir_{"help"};
  std::string path_ = (dir_.path / "HELP.DOC").string();
  std::unique_ptr<document::HelpSlot> slot_;

 private:
  void StartInScratch(int rows, std::string_view adapter, int videoMode) {
    // This has to come before the viewer starts: the search tries "." first, and so finds this
    // folder's HELP.DOC ahead of one on PATH.
    std::filesystem::current_path(dir_.path);
    viewer_testing::StartViewer(harness::NumberedLines(80, "@title Test"), rows, adapter, videoMode);
  }
  // Taken when the fixture is built, before a test moves, so starting the viewer twice in one test
  // still leads back to the right folder.
  std::filesystem::path previous_ = std::filesystem::current_path();
};

// Columns count from 1 and both ends are included: 2 to 11 gives substr(1, 10).
std::string Columns(int row, int first, int last) { return headless::RowText(row).substr(first - 1, last - first + 1); }

TEST_F(HelpTest, FramesTheWholeScreenWithTitleAndKeyHint) {
  StartWithHelp(Topics(3));
  Press({Key{'H'}});
  // The row adds up to 80: corner, 36, the 6 of the title, 36, corner. The title therefore covers
  // columns 38 to 43.
  EXPECT_EQ(headless::RowText(1), "\xda" + std::string(36, '\xc4') + " Help " + std::string(36, '\xc4') + "\xbf");
  // The hint's 15 characters leave 63 between the corners, an odd number; the spare one goes to
  // the right, so the hint starts in column 33.
  EXPECT_EQ(headless::RowText(25),
            "\xc0" + std::string(31, '\xc4') + " Press any key " + std::string(32, '\xc4') + "\xd9");
  EXPECT_EQ(headless::AttrAt(38, 1), kHighlight);
  EXPECT_EQ(headless::AttrAt(33, 25), kHighlight);
  EXPECT_EQ(headless::AttrAt(1, 1), kWindow);
  // Row 2 and row R - 1 stay blank inside the frame.
  for (const int row : {2, 24}) EXPECT_EQ(headless::RowText(row), "\xb3" + std::string(78, ' ') + "\xb3") << row;
}

TEST_F(HelpTest, HighlightsEachLabelUpToItsFirstColon) {
  StartWithHelp("Keys: move\n\nA: b: c\nno label here\n");
  Press({Key{'H'}});
  EXPECT_EQ(Columns(3, 2, 11), "Keys: move");
  // "Keys:" fills columns 2 to 6, its colon included in the highlight.
  for (int col = 2; col <= 6; ++col) EXPECT_EQ(headless::AttrAt(col, 3), kHighlight) << col;
  for (int col = 7; col <= 11; ++col) EXPECT_EQ(headless::AttrAt(col, 3), kWindow) << col;
  EXPECT_EQ(Columns(4, 2, 79), std::string(78, ' '));
  EXPECT_EQ(headless::AttrAt(2, 5), kHighlight);
  EXPECT_EQ(headless::AttrAt(3, 5), kHighlight);
  // Column 5 holds the "b" before the second colon, which no longer counts as label.
  EXPECT_EQ(headless::AttrAt(5, 5), kWindow);
  EXPECT_EQ(headless::AttrAt(2, 6), kWindow);
}

TEST_F(HelpTest, ShowsAtMostRowsLessFourLines) {
  for (const int rows : {25, 50}) {
    StartWithHelp(Topics(60), rows);
    Press({Key{'H'}});
    // On 25 rows 21 lines fit, on rows 3 to 23, so line n stands on row n + 2 and row 24 stays
    // blank.
    const int last = rows - 4;
    const std::string lastLine = "Topic " + std::to_string(last) + ": text " + std::to_string(last);
    EXPECT_EQ(Columns(last + 2, 2, 1 + static_cast<int>(lastLine.size())), lastLine) << rows;
    EXPECT_EQ(Columns(rows - 1, 2, 79), std::string(78, ' ')) << rows;
  }
}

TEST_F(HelpTest, CutsLongLinesAtColumn79) {
  StartWithHelp("Long: " + std::string(100, 'z') + "\n" + std::string(90, 'y') + ":\nnext\n");
  Press({Key{'H'}});
  // The 6 characters of "Long: " and 72 of the z's fill the 78 columns inside the frame.
  EXPECT_EQ(headless::RowText(3), "\xb3Long: " + std::string(72, 'z') + "\xb3");
  // A colon beyond the cut: everything shown is label.
  EXPECT_EQ(headless::RowText(4), "\xb3" + std::string(78, 'y') + "\xb3");
  // The colon is the 91st character. It is looked for in the uncut line, so the 78 shown are all
  // highlighted; a search in the cut line would find no label.
  EXPECT_EQ(headless::AttrAt(79, 4), kHighlight);
  EXPECT_EQ(Columns(5, 2, 5), "next");
}

TEST_F(HelpTest, EmptyFileShowsOnlyTheFrame) {
  StartWithHelp("");
  Press({Key{'H'}});
  for (int row = 2; row <= 24; ++row) EXPECT_EQ(Columns(row, 2, 79), std::string(78, ' ')) << row;
  EXPECT_EQ(Columns(1, 38, 43), " Help ");
}

TEST_F(HelpTest, BinaryBytesShowAsTheirGlyphs) {
  // The length 6 is given because the text holds a zero byte, at which a plain literal would end.
  StartWithHelp(std::string("\x01\x00\xdb\xff x", 6) + "\r\nsecond\n");
  Press({Key{'H'}});
  EXPECT_EQ(Columns(3, 2, 7), std::string("\x01\x00\xdb\xff x", 6));
  // The carriage return and line feed together end one line, so "second" is on the very next row.
  EXPECT_EQ(Columns(4, 2, 7), "second");
}

TEST_F(HelpTest, HugeFileWithoutLineEndsShowsItsFirst78Characters) {
  StartWithHelp(std::string(4 << 20, 'm'));
  // The second key closes the window, to check the page after such a file; the same start is then
  // repeated without it, to check the window itself.
  Press({Key{'H'}, Key{'x'}});
  // Closed again: the status rows and the page are back.
  EXPECT_EQ(harness::Trimmed(2), "Line 1");
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
  StartWithHelp(std::string(4 << 20, 'm'));
  Press({Key{'H'}});
  EXPECT_EQ(headless::RowText(3), "\xb3" + std::string(78, 'm') + "\xb3");
  // What is cut from the long line does not run on into the next row.
  EXPECT_EQ(Columns(4, 2, 79), std::string(78, ' '));
}

// A help file of a terabyte without a line end (a sparse one): only the lines that fit are read.
TEST_F(HelpTest, AnEndlessFileIsReadOnlyAsFarAsTheWindowShows) {
  StartWithHelp("Keys: move\n");
  // Growing the file leaves zeros after the first line. The cast widens the 1 before the shift, as
  // a 32-bit int cannot be shifted by 40.
  ASSERT_EQ(truncate(path_.c_str(), off_t{1} << 40), 0);
  Press({Key{'H'}});
  EXPECT_EQ(Columns(3, 2, 11), "Keys: move");
  // The zeros have no line end, so they make one line that fills this row and uses up the read
  // limit, 21 x 257 = 5,397 bytes on 25 rows; row 5 stays blank.
  EXPECT_EQ(Columns(4, 2, 79), std::string(78, '\0'));
  EXPECT_EQ(Columns(5, 2, 79), std::string(78, ' '));
  EXPECT_EQ(Columns(25, 33, 47), " Press any key ");
}

TEST_F(HelpTest, MonochromeWindowIsLightGreyWithYellowHighlights) {
  StartWithHelp("Keys: move\n", 25, "mda", 7);
  Press({Key{'H'}});
  EXPECT_EQ(headless::AttrAt(2, 3), 0x0E);
  // Column 8 is the "m" of "move", past the label and the space.
  EXPECT_EQ(headless::AttrAt(8, 3), 0x07);
  EXPECT_EQ(headless::AttrAt(1, 1), 0x07);
}

TEST_F(HelpTest, AnyKeyGivesThePageAndStatusRowsBack) {
  StartWithHelp(Topics(3));
  const std::string page = headless::RowText(10);
  const std::string top = headless::RowText(1);
  // The q is used up in closing the help; on the page it would quit.
  Press({Key{'H'}, Key{'q'}});
  EXPECT_EQ(headless::RowText(10), page);
  EXPECT_EQ(headless::RowText(1), top);
  EXPECT_EQ(headless::RowText(25).substr(0, 4), " L: ");
}

TEST_F(HelpTest, MissingFileIsReportedOnTheBottomRow) {
  // Both ways to the message are tried: no path kept from start-up, and a kept path that no longer
  // opens.
  for (const bool found : {false, true}) {
    if (found) {
      StartWithHelp(Topics(3));
      std::remove(path_.c_str());  // found at start-up, gone now
    } else {
      StartWithoutHelp();
    }
    const std::string page = headless::RowText(10);
    Press({Key{'H'}});
    EXPECT_EQ(headless::RowText(25).substr(0, 41), "  Cannot find HELP.DOC.  Press any key.  ") << found;
    // The file is opened before anything is drawn, so a failure leaves the page untouched.
    EXPECT_EQ(headless::RowText(10), page) << found;
  }
}

TEST_F(HelpTest, AScreenThatChangedSizeGetsTheHelpAndThenThePageAgain) {
  StartWithHelp(Topics(60));
  headless::SetRows(50);
  // No key is queued, so the wait for one throws and leaves the help drawn for the checks below.
  EXPECT_THROW(help::ShowHelp(), headless::ScriptEnded);
  // 50 rows hold 46 lines, the last on row 48; 16 columns cut its final "46" to "4".
  EXPECT_EQ(Columns(48, 2, 17), "Topic 46: text 4");
  EXPECT_EQ(Columns(50, 33, 47), " Press any key ");

  StartWithHelp(Topics(60));
  headless::SetRows(50);
  headless::PushKey('x');
  help::ShowHelp();
  // With a status row on top, row n of the page shows line n - 1.
  EXPECT_EQ(harness::Trimmed(49), "Line 48");
  EXPECT_EQ(headless::RowText(50).substr(0, 4), " L: ");
}

}  // namespace

namespace written {

// Every cell of the screen, its character and its attribute.
std::string Screen() {
  std::string cells;
  for (int row = 1; row <= 50; ++row) {
    cells += headless::RowText(row);
    for (int col = 1; col <= 80; ++col) cells += static_cast<char>(headless::AttrAt(col, row));
  }
  return cells;
}

struct Case {
  const char* name;
  std::string bytes;
  int rows = 25;
};

void PrintTo(const Case& c, std::ostream* out) { *out << c.name; }

}  // namespace written

class WrittenHelpReadAsAFile : public HelpTest, public testing::WithParamInterface<written::Case> {};

// The help screen from the text written into the program is the one that the same bytes in the
// help file give, cell for cell.
TEST_P(WrittenHelpReadAsAFile, ShowsWhatTheSameBytesInTheFileShow) {
  StartWithHelp(GetParam().bytes, GetParam().rows);
  Press({Key{'H'}});
  const std::string fromFile = written::Screen();
  ASSERT_EQ(Columns(1, 38, 43), " Help ");

  WriteIn(GetParam().bytes);
  StartWithoutHelp(GetParam().rows);
  Press({Key{'H'}});
  EXPECT_EQ(written::Screen(), fromFile);
}

INSTANTIATE_TEST_SUITE_P(
    Texts, WrittenHelpReadAsAFile,
    testing::Values(written::Case{"Labels", "Keys: move\n\nA: b: c\nno label here\n"},
                    written::Case{"Empty", ""},
                    written::Case{"NoLastLineEnd", "first\nlast"},
                    written::Case{"CrLfAndLoneCr", "one\r\ntwo\rthree\r\n\r\nfour\r"},
                    written::Case{"CtrlZEndsTheText", "before\x1a after\nhidden\n"},
                    written::Case{"BinaryBytes", std::string("\x01\x00\xdb\xff x\r\nsecond\n", 14)},
                    written::Case{"LongLinesCut", std::string(300, 'z') + "\r\n" + std::string(255, 'y') + "\r\nnext\n"},
                    written::Case{"MoreLinesThanTheWindow", Topics(60), 25},
                    written::Case{"MoreLinesThanATallWindow", Topics(60), 50},
                    // Only as much is read as the window's lines take at their longest: the second
                    // line lies beyond that.
                    written::Case{"AFirstLineLongerThanAllTheWindowReads", std::string(6000, 'm') + "\nsecond\n"}),
    [](const auto& info) { return std::string(info.param.name); });

struct Found {
  const char* name;
  bool fileAtStart;
  bool fileNow;
  std::optional<std::string> written;
  std::string firstLine;  // the help screen's first line; empty: "Cannot find HELP.DOC"
};

void PrintTo(const Found& f, std::ostream* out) { *out << f.name; }

class HelpFoundOrWritten : public HelpTest, public testing::WithParamInterface<Found> {};

// A help file found along the search wins over the text written in; that text stands in where no
// file is found (or the one found is gone); without either there is no help.
TEST_P(HelpFoundOrWritten, ShowsTheFileElseTheWrittenTextElseTheMessage) {
  const Found& f = GetParam();
  if (f.written) WriteIn(*f.written);
  if (f.fileAtStart) {
    StartWithHelp("From the file\n");
  } else {
    StartWithoutHelp();
  }
  if (!f.fileNow) std::remove(path_.c_str());
  EXPECT_EQ(help::HelpFound(), f.fileAtStart || f.written.has_value());
  Press({Key{'H'}});
  if (f.firstLine.empty()) {
    EXPECT_EQ(headless::RowText(25).substr(0, 41), "  Cannot find HELP.DOC.  Press any key.  ");
  } else {
    EXPECT_EQ(Columns(1, 38, 43), " Help ");
    EXPECT_EQ(Columns(3, 2, 1 + static_cast<int>(f.firstLine.size())), f.firstLine);
    EXPECT_EQ(headless::RowText(4), "\xb3" + std::string(78, ' ') + "\xb3") << "one line";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Places, HelpFoundOrWritten,
    testing::Values(Found{"FileOverWrittenText", true, true, "Written in\n", "From the file"},
                    Found{"FileWithoutWrittenText", true, true, std::nullopt, "From the file"},
                    Found{"WrittenTextWithoutFile", false, false, "Written in\n", "Written in"},
                    Found{"WrittenTextWhenTheFileIsGone", true, false, "Written in\n", "Written in"},
                    Found{"NeitherFileNorWrittenText", false, false, std::nullopt, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// A written text shows the help key on the top row as a file does: F1 among the hints of a
// document with sections.
TEST_F(HelpTest, AWrittenTextShowsTheHelpHintAsAFileDoes) {
  std::filesystem::current_path(dir_.path);
  const std::string sections = harness::NumberedLines(60, "@title Doc", {{"Alpha", 1}, {"Beta", 30}});
  WriteIn(Topics(3));
  viewer_testing::StartViewer(sections);
  EXPECT_NE(headless::RowText(1).find(" F1, <M>enu"), std::string::npos) << headless::RowText(1);
  help::builtInHelp = nullptr;
  viewer_testing::StartViewer(sections);
  EXPECT_EQ(headless::RowText(1).find(" F1, <M>enu"), std::string::npos) << headless::RowText(1);
}

// An empty slot, or one whose length is more than it holds, is no written text.
TEST_F(HelpTest, ASlotNotFilledOrNotSoundHoldsNoText) {
  WriteIn("Written in\n");
  EXPECT_TRUE(help::WrittenText().has_value());
  slot_->length = static_cast<uint32_t>(document::kHelpTextBytes + 1);
  EXPECT_FALSE(help::WrittenText().has_value());
  slot_->length = 4;
  EXPECT_EQ(help::WrittenText(), "Writ");
  slot_->marker = document::kEmptyHelpSlotMarker;
  EXPECT_FALSE(help::WrittenText().has_value());
  help::builtInHelp = nullptr;
  EXPECT_FALSE(help::WrittenText().has_value());
}
