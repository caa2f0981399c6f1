// Tests of start-up and shutdown: the scheme argument, screen set-up, titles, help file, first screen, resize.
#include "app/startup.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/mainloop.h"
#include "commands/help.h"
#include "commands/search.h"
#include "document/decode.h"
#include "document/package.h"
#include "harness.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/environment.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/schemes.h"
#include "view/view_state.h"
#include "view/window.h"
#include "viewer_testing.h"

namespace {

namespace fs = std::filesystem;
using viewer_testing::Extended;
using viewer_testing::Key;
using viewer_testing::Press;
using viewer_testing::StartNumbered;
using viewer_testing::StartViewer;

// Bit 5 of the cursor's start line switches the text cursor off on PC display hardware.
bool CursorVisible() { return (bios::ReadCursor().startLine & 0x20) == 0; }

// One start of the viewer: the name becomes the test's suffix, args are the command line, and
// adapter and videoMode set the display. Mode 3 is colour text, mode 7 monochrome.
struct ArgumentCase {
  const char* name;
  std::vector<std::string> args;
  std::string adapter;
  int videoMode;
  int expectedScheme;  // the document's default is 2
};

class SchemeArgumentTest : public testing::TestWithParam<ArgumentCase> {};

TEST_P(SchemeArgumentTest, ChoosesTheScheme) {
  const ArgumentCase& c = GetParam();
  StartViewer(harness::NumberedLines(30, "@scheme 2"), 25, c.adapter, c.videoMode, c.args);
  // A copy, because the next line overwrites schemes::state.scheme with the expected scheme to
  // compare against.
  const schemes::ColourScheme chosen = schemes::state.scheme;
  schemes::SelectScheme(c.expectedScheme);
  EXPECT_EQ(chosen.text, schemes::state.scheme.text);
  EXPECT_EQ(chosen.italic, schemes::state.scheme.italic);
  EXPECT_EQ(chosen.statusBar, schemes::state.scheme.statusBar);
  // Reads the cell drawn during start-up, so the scheme is also checked on the screen and not just
  // in the state.
  EXPECT_EQ(headless::AttrAt(1, 1), schemes::state.scheme.statusBar);
}

// The edges of the argument rules: the cut after six characters turns "0000018" into 1, " +0018"
// fills the six exactly and gives 18, and two parameters leave the document's scheme 2 in force
// even when neither is a valid number.
INSTANTIATE_TEST_SUITE_P(
    Arguments, SchemeArgumentTest,
    testing::Values(ArgumentCase{"None", {}, "vga", 3, 2}, ArgumentCase{"Five", {"5"}, "vga", 3, 5},
                    ArgumentCase{"FiveOnMonochrome", {"5"}, "mda", 7, 5},
                    ArgumentCase{"NoneOnMonochromeIsZero", {}, "mda", 7, 0},
                    ArgumentCase{"LeadingBlanks", {"  12"}, "vga", 3, 12}, ArgumentCase{"Zero", {"0"}, "vga", 3, 0},
                    ArgumentCase{"SevenDigitsReadAsSix", {"0000018"}, "vga", 3, 1},
                    ArgumentCase{"PlusSign", {"+3"}, "vga", 3, 3}, ArgumentCase{"BlanksThenMinusZero", {" -0"}, "vga", 3, 0},
                    ArgumentCase{"SignAndZerosWithinSix", {" +0018"}, "vga", 3, 18},
                    ArgumentCase{"TwoParametersIgnored", {"5", "6"}, "vga", 3, 2},
                    ArgumentCase{"TwoBadParametersIgnored", {"abc", "99"}, "vga", 3, 2}),
    [](const testing::TestParamInfo<ArgumentCase>& info) { return std::string(info.param.name); });

// Alt-C steps on from the header byte. After the argument 4 it gives 5; had the document's 2
// stayed in the header, it would give 3.
TEST(SchemeArgumentTest, ChosenSchemeBecomesCurrentForAltCAndMessages) {
  StartViewer(harness::NumberedLines(30, "@scheme 2"), 25, "vga", 3, {"4"});
  EXPECT_EQ(document::HeaderByte(document::offset::schemeNumber), 4);
  EXPECT_EQ(schemes::state.messageAttr, 0x0F);
  Press({Extended(input::kAltC)});
  EXPECT_EQ(document::HeaderByte(document::offset::schemeNumber), 5);
}

class InvalidSchemeArgumentTest : public testing::TestWithParam<std::string> {};

// The headless platform reports the end of the program by throwing ProgramEnded, so StartUp is
// called directly and must not return.
TEST_P(InvalidSchemeArgumentTest, WritesTheMessageAndEndsWithCodeZero) {
  harness::UsePackage(harness::NumberedLines(30, "@title Test"));
  harness::StartClean();
  headless::SetArgs({GetParam()});
  startup::StartModules();
  try {
    startup::StartUp();
    ADD_FAILURE() << "start-up went on";
  } catch (const headless::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  EXPECT_EQ(headless::StandardOutput(), "\r\nValid colours 0..18\r\n");
  EXPECT_TRUE(CursorVisible());
  EXPECT_FALSE(bios::BrightBackgrounds());
  // An empty top row shows that the argument was refused before the title bar was drawn.
  EXPECT_EQ(harness::Trimmed(1), "") << "the viewer was shown";
}

// "19" is the first number past the range, and "256" would become 0 if it were cut to a byte
// before the check. "1234567" is cut to 123456, still too large. "--3" and "+-3" have a second
// sign, "- 3" a blank after the sign, and "\t5" starts with a tab, which is not skipped as a blank
// is.
INSTANTIATE_TEST_SUITE_P(Arguments, InvalidSchemeArgumentTest,
                         testing::Values("19", "256", "-1", "abc", "1234567", "", "5x", "5 ", "+", "-", "+-3",
                                         "--3", "- 3", " +19", "\t5"));

TEST(PrepareScreenTest, GraphicsModeIsSwitchedToColourText) {
  StartViewer(harness::NumberedLines(30, "@title Test"), 25, "vga", 0x12);
  EXPECT_EQ(bios::VideoMode(), 3);
  EXPECT_EQ(harness::Trimmed(2), "Line 1");
}

TEST(PrepareScreenTest, FiftyRowsShowFortyEightLines) {
  StartNumbered(100, 50);
  EXPECT_EQ(window::Rows(), 50);
  EXPECT_EQ(harness::Trimmed(49), "Line 48");
  EXPECT_EQ(harness::Trimmed(50).substr(0, 14), " L:   48  48% ");
}

TEST(PrepareScreenTest, DisplayClassAndBrightBackgrounds) {
  struct Case {
    const char* adapter;
    int mode;
    uint8_t displayClass;
    bool bright;
  };
  // Class 1 stands for a display without colour, and a VGA in the black-and-white mode 2 falls
  // into it as well as the MDA. Bright backgrounds are switched on for the two colour classes.
  for (const Case& c : {Case{"vga", 3, 3, true}, Case{"cga", 3, 2, true}, Case{"mda", 7, 1, false},
                        Case{"vga", 2, 1, false}}) {
    StartViewer(harness::NumberedLines(10), 25, c.adapter, c.mode);
    EXPECT_EQ(screen::state.displayClass, c.displayClass) << c.adapter << " " << c.mode;
    EXPECT_EQ(bios::BrightBackgrounds(), c.bright) << c.adapter << " " << c.mode;
    EXPECT_FALSE(CursorVisible());
  }
}

TEST(StartUpTest, FixedAttributesFollowTheDisplay) {
  StartNumbered(10);
  EXPECT_EQ(search::state.foundAttr, 0x30);
  EXPECT_EQ(schemes::state.markedAttr, 0x70);
  // The document asks for scheme 7, but without an argument a monochrome display takes scheme 0;
  // the found colour changes to the monochrome one.
  StartViewer(harness::NumberedLines(10, "@scheme 7"), 25, "mda", 7);
  EXPECT_EQ(search::state.foundAttr, 0x70);
  EXPECT_EQ(schemes::state.messageAttr, 0x0F);
}

// Text 0x71 and the usual mark 0x70 share background 7, so ChooseFixedAttrs must take the other
// mark.
TEST(StartUpTest, MarkedTextOnTheTextBackgroundBecomesLightGrey) {
  StartNumbered(10, 25, {}, "@scheme 1\n@own-scheme 07 71 7F 7E 7B");
  EXPECT_EQ(schemes::state.scheme.text, 0x71);
  EXPECT_EQ(schemes::state.markedAttr, 0x07);
}

TEST(StartUpTest, StartStateAndMargin) {
  StartViewer(harness::NumberedLines(10, "@margin 5"));
  EXPECT_EQ(document::MarginBlanks(), "     ");
  EXPECT_EQ(view_state::view.topLine, 1);
  EXPECT_EQ(view_state::view.savedTop, 0);
  EXPECT_TRUE(search::state.globalSearch);
  EXPECT_TRUE(search::state.searchText.empty());
  EXPECT_EQ(dos::TextAttr(), schemes::state.scheme.text);
  // The text begins on row 2, below the title bar, and is moved right by the five blanks of the
  // margin.
  EXPECT_EQ(harness::Trimmed(2), "     Line 1");
}

TEST(FirstScreenTest, OneSectionShowsThePage) {
  StartNumbered(40, 25, {{"Only", 1}}, "@title Book");
  EXPECT_EQ(harness::Trimmed(2), "Line 1");
  EXPECT_EQ(harness::Trimmed(1).substr(0, 4), "Book");
}

TEST(FirstScreenTest, TwoSectionsOpenTheSectionMenu) {
  harness::UsePackage(harness::NumberedLines(40, "@title Book", {{"One", 1}, {"Two", 20}}));
  harness::StartClean();
  startup::StartModules();
  // No key is queued, so the menu's wait for one ends in ScriptEnded, thrown out through StartUp.
  // The menu stays on the screen for the check that follows.
  EXPECT_THROW(startup::StartUp(), headless::ScriptEnded);
  EXPECT_NE(headless::RowText(25).find("Select with arrow keys"), std::string::npos);
}

TEST(NormaliseSectionTitlesTest, PadsEveryTitleToTheLongestTrimmedOne) {
  harness::UsePackage(harness::NumberedLines(40, "", {{"Short", 1}, {"Eightchr", 20}}));
  harness::StartClean();
  // Sections count from 1, so the slot of section 1 lies one slot size past the base.
  uint8_t* first = document::DocHeader + document::offset::sectionTitleBase + document::kSectionTitleSlot;
  // The length is raised from 5 to 7 to take in the blanks. Trimming brings it back to 5, and
  // padding to the 8 characters of "Eightchr" then adds three blanks.
  first[0] = 7;  // "Short" followed by two blanks
  first[6] = first[7] = ' ';
  startup::NormaliseSectionTitles();
  EXPECT_EQ(document::SectionTitle(1), "Short   ");
  EXPECT_EQ(document::SectionTitle(2), "Eightchr");
}

// Runs start-up with the current directory set to a fresh folder, with or without a help file.
class HelpFileTest : public testing::Test {
 protected:
  // The current directory belongs to the whole process, so it is put back for the tests that run
  // afterwards.
  void TearDown() override {
    fs::current_path(previous_);
  }
  // The program's folder, when given, holds a help file of its own.
  void StartIn(const fs::path& dir, bool withHelpFile, const fs::path& programFolder = {}) {
    // May be called more than once in a test: files written by an earlier call stay, and
    // withHelpFile set to false does not remove one.
    fs::create_directories(dir);
    if (withHelpFile) std::ofstream(dir / "HELP.DOC") << "help\n";
    fs::current_path(dir);
    harness::UsePackage(harness::NumberedLines(10, "@title Test"));
    harness::StartClean();
    if (!programFolder.empty()) {
      fs::create_directories(programFolder);
      std::ofstream(programFolder / "HELP.DOC") << "help\n";
      // Must be set before StartUp, which looks for the help file.
      dos::programFolder = programFolder.string();
    }
    startup::StartUp();
  }
  // Members are initialised in the order they are declared: previous_ is read before StartIn
  // changes the directory, and root_ needs scratch_ to exist.
  fs::path previous_ = fs::current_path();
  harness::ScratchDir scratch_{"help-file"};  // one of its own for each test process
  fs::path root_ = scratch_.path;
};

TEST_F(HelpFileTest, FoundInTheCurrentDirectoryAsAFullPath) {
  StartIn(root_, true);
  EXPECT_TRUE(help::HelpFound());
  EXPECT_EQ(fs::path(help::HelpPath()), fs::current_path() / "HELP.DOC");
}

// Three starts over the same folders: first only the program's folder has the file, then both have
// it and the current directory wins, and last the current directory has just the lower-case
// spelling, which loses to the exact name beside the program.
TEST_F(HelpFileTest, FoundBesideTheProgramOnlyWhenNeitherTheCurrentDirectoryNorPathHasIt) {
  StartIn(root_ / "here", false, root_ / "bin");
  EXPECT_EQ(fs::path(help::HelpPath()), root_ / "bin" / "HELP.DOC");
  StartIn(root_ / "here", true, root_ / "bin");
  EXPECT_EQ(fs::path(help::HelpPath()), root_ / "here" / "HELP.DOC");
  // The exact name beside the program comes before another spelling in the current directory.
  fs::remove(root_ / "here" / "HELP.DOC");
  std::ofstream(root_ / "here" / "help.doc") << "help\n";
  StartIn(root_ / "here", false, root_ / "bin");
  EXPECT_EQ(fs::path(help::HelpPath()), root_ / "bin" / "HELP.DOC");
}

// The file does exist here; the folder name of 90 characters makes its full path too long, and the
// path must then be left empty rather than cut short.
TEST_F(HelpFileTest, APathTooLongToHoldCountsAsNotFound) {
  StartIn(root_ / std::string(90, 'd'), true);
  EXPECT_FALSE(help::HelpFound());
  EXPECT_TRUE(help::HelpPath().empty());
}

TEST(ShutDownTest, QClearsInTheStartUpColoursWithTheCursorVisible) {
  harness::UsePackage(harness::NumberedLines(30, "@title Test"));
  harness::StartClean();
  // Stands for the colours the console had before the viewer. Start-up keeps them and shutdown
  // clears the screen in them, which is why every row is checked for 0x1E below.
  dos::SetTextAttr(0x1E);
  // Queued beforehand, since RunViewer keeps control until the program ends and leaves only by the
  // exception.
  headless::PushKey('q');
  try {
    startup::RunViewer();
  } catch (const headless::ProgramEnded& end) {
    EXPECT_EQ(end.exitCode, 0);
  }
  for (int row = 1; row <= 25; ++row) {
    EXPECT_EQ(harness::Trimmed(row), "") << row;
    EXPECT_EQ(headless::AttrAt(1, row), 0x1E) << row;
    EXPECT_EQ(headless::AttrAt(80, row), 0x1E) << row;
  }
  EXPECT_TRUE(CursorVisible());
  // The cursor is counted from 0, unlike the rows and columns of AttrAt, so this is the top left
  // corner.
  EXPECT_EQ(bios::ReadCursor().row, 0);
  EXPECT_EQ(bios::ReadCursor().column, 0);
  EXPECT_FALSE(bios::BrightBackgrounds());
}

struct ResizeCase {
  int rows;
  int topLine;
  int newRows;
  int expectedTop;
};

class ResizeTest : public testing::TestWithParam<ResizeCase> {};

TEST_P(ResizeTest, KeepsTopLineClampedAndRedraws) {
  const ResizeCase& c = GetParam();
  StartNumbered(100, c.rows);
  // Set directly and drawn with DrawPage, so each case starts from a chosen line without scrolling
  // there.
  view_state::view.topLine = static_cast<uint16_t>(c.topLine);
  page::DrawPage();
  headless::SetRows(c.newRows);
  Press({Key{'z'}});
  EXPECT_EQ(window::Rows(), c.newRows);
  EXPECT_EQ(view_state::view.topLine, c.expectedTop);
  // Every text row shows its line again, blank below the document's end.
  const auto expectedRow = [&](int row) {
    const int line = c.expectedTop + row - 2;
    return line <= 100 ? "Line " + std::to_string(line) : std::string();
  };
  EXPECT_EQ(harness::Trimmed(2), expectedRow(2));
  EXPECT_EQ(harness::Trimmed(c.newRows - 1), expectedRow(c.newRows - 1));
  EXPECT_EQ(harness::Trimmed(c.newRows).substr(0, 4), " L: ");
  EXPECT_EQ(harness::Trimmed(1).substr(0, 4), "Test");
  // One-line scrolls work in the new window.
  Press({Extended(input::kUp), Extended(input::kDown)});
  EXPECT_EQ(harness::Trimmed(c.newRows - 1), expectedRow(c.newRows - 1));
  EXPECT_EQ(harness::Trimmed(c.newRows).substr(0, 4), " L: ");
}

// The last full page limits the top line to 100 - (rows - 2) + 1, which is 78 for 25 rows and 73
// for 30. So 78 drops to 73 when the window grows to 30 rows, while 73 stays when it shrinks to
// 25. With 120 rows the whole document fits and the top line becomes 1.
INSTANTIATE_TEST_SUITE_P(Sizes, ResizeTest,
                         testing::Values(ResizeCase{25, 10, 30, 10}, ResizeCase{25, 78, 30, 73},
                                         ResizeCase{30, 10, 25, 10}, ResizeCase{30, 73, 25, 73},
                                         ResizeCase{25, 78, 120, 1}));

TEST(ResizeTest, QuitQuestionIsAskedAgainOnTheNewBottomRow) {
  StartNumbered(100);
  Press({Key{0x1B}});  // the question waits for its answer
  headless::SetRows(30);
  headless::PushKey('z');
  // Reads the key directly, so 'z' is taken here and does not reach the waiting question as an
  // answer.
  input::ReadKeyCode();
  EXPECT_EQ(headless::RowText(30).substr(0, 17), "  Quit? (Y/N) Y  ");
  EXPECT_EQ(harness::Trimmed(29), "Line 28");
  // Counted from 0, so 29 is screen row 30, where the question now stands. The cursor is visible
  // because the question waits for input; it is hidden while pages are shown.
  EXPECT_EQ(bios::ReadCursor().row, 29);
  EXPECT_TRUE(CursorVisible());
}

}  // namespace
