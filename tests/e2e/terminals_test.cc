// The real programs on the terminals that readers have: 80x24 windows and smaller ones, terminal
// types that terminfo does not know or that cannot move the cursor, locales that are not UTF-8,
// terminals without an alternate screen, and the signals that end the viewer.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <string>
#include <vector>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

using e2e::kMenuHint;
const std::string kEnlarge = "Please enlarge the terminal to 80x24";

// The program in a terminal of the given size and type, with the locale and further settings.
void StartProgram(Terminal& t, const std::string& name, int rows, const std::string& type = "xterm-256color",
                  const std::vector<std::string>& extraEnv = {}, const std::string& lang = "C.UTF-8") {
  t.rows = rows;
  std::vector<std::string> env{"PATH=" VIEWER_BIN_DIR ":/usr/bin:/bin", "LANG=" + lang};
  if (!type.empty()) env.push_back("TERM=" + type);
  env.insert(env.end(), extraEnv.begin(), extraEnv.end());
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/" + name, {}, env));
}

::testing::AssertionResult RowStartsWith(Terminal& t, int row, const std::string& text) {
  if (e2e::WaitUntil(t, [&] { return Row(t, row).starts_with(text); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "row " << row << " never began with \"" << text << "\"; the screen:\n"
                                       << ScreenDump(t);
}

// ---- Sizes -----------------------------------------------------------------------------------------

// xterm's and tmux's default window: the viewer runs with 24 rows, the status row at the bottom.
TEST(TerminalSizes, EightyByTwentyFourRunsTheViewerWithTwentyFourRows) {
  Terminal t;
  StartProgram(t, "formview", 24);
  ASSERT_TRUE(RowStartsWith(t, 24, " L: "));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

// Too small at the start: the notice shows, keys do not act on the unseen screen (Enter would
// choose a section), and once the terminal has grown the viewer shows its section menu.
TEST(TerminalSizes, TooSmallAtTheStartWaitsForTheTerminalToGrowAndDropsKeys) {
  Terminal t;
  StartProgram(t, "bookview", 20);
  ASSERT_TRUE(Shows(t, kEnlarge));
  e2e::Press(t, VTERM_KEY_ENTER);
  e2e::Press(t, VTERM_KEY_END);
  e2e::Send(t, "x");
  e2e::DrainUntilQuiet(t, 200);
  EXPECT_TRUE(Shows(t, kEnlarge));
  e2e::Resize(t, 25, 80);
  ASSERT_TRUE(Shows(t, kMenuHint));
  EXPECT_EQ(ScreenDump(t).find(kEnlarge), std::string::npos) << ScreenDump(t);
  e2e::Resize(t, 24, 79);
  ASSERT_TRUE(Shows(t, kEnlarge));
  e2e::Resize(t, 24, 80);
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::Send(t, "\x03");
  e2e::ExpectExitCode(t, 130);
  e2e::ExpectTerminalGivenBack(t);
}

struct GivingUp {
  const char* name;
  const char* typed;
};

void PrintTo(const GivingUp& c, std::ostream* out) { *out << c.name; }

class TooSmallTerminal : public ::testing::TestWithParam<GivingUp> {};

// Esc and Q give up on a terminal that stays too small: exit 1, the notice where the shell goes on.
TEST_P(TooSmallTerminal, EscapeAndQLeaveWithTheNotice) {
  Terminal t;
  StartProgram(t, "bookview", 30);
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::Resize(t, 23, 80);
  ASSERT_TRUE(Shows(t, kEnlarge));
  e2e::Send(t, GetParam().typed);
  e2e::ExpectExitCode(t, 1);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_NE(ScreenDump(t).find(kEnlarge + "; this one has 80x23."), std::string::npos) << ScreenDump(t);
}

INSTANTIATE_TEST_SUITE_P(Keys, TooSmallTerminal,
                         ::testing::Values(GivingUp{"Escape", "\x1b"}, GivingUp{"LowerQ", "q"}, GivingUp{"UpperQ", "Q"}),
                         [](const auto& info) { return std::string(info.param.name); });

// ---- Character sets --------------------------------------------------------------------------------

// In the C locale only ASCII goes out: the section menu's frame in the terminal's line drawing.
TEST(TerminalCharacterSets, TheCLocaleGetsAsciiAndTheFrameInLineDrawing) {
  Terminal t;
  StartProgram(t, "bookview", 25, "xterm-256color", {}, "C");
  ASSERT_TRUE(Shows(t, kMenuHint));
  EXPECT_TRUE(std::ranges::none_of(t.transcript, [](char b) { return static_cast<unsigned char>(b) >= 0x80; }));
  EXPECT_NE(ScreenDump(t).find("\u2502"), std::string::npos) << ScreenDump(t);
  e2e::Send(t, "\x03");
  e2e::ExpectExitCode(t, 130);
  e2e::ExpectTerminalGivenBack(t);
}

// ---- Colours --------------------------------------------------------------------------------------

// NO_COLOR with a value turns the colours off: the page in the terminal's own colours; an empty
// NO_COLOR counts as not set.
TEST(TerminalColours, NoColourWithAValueGivesTheMonochromeReading) {
  for (const auto& [setting, coloured] : {std::pair{"NO_COLOR=1", false}, std::pair{"NO_COLOR=", true}}) {
    Terminal t;
    StartProgram(t, "bookview", 25, "xterm-256color", {setting});
    ASSERT_TRUE(Shows(t, kMenuHint));
    e2e::Press(t, VTERM_KEY_ENTER);
    ASSERT_TRUE(Shows(t, " <Q>uit "));
    bool anyColour = false;
    for (int row = 1; row <= t.rows; ++row) {
      for (int col = 1; col <= t.columns; ++col) {
        const VTermScreenCell cell = e2e::CellAt(t, col, row);
        anyColour = anyColour || e2e::ColourIndex(cell.fg) >= 0 || e2e::ColourIndex(cell.bg) >= 0;
      }
    }
    EXPECT_EQ(anyColour, coloured) << setting << "\n" << ScreenDump(t);
    e2e::Send(t, "q");
    e2e::ExpectExitCode(t, 0);
  }
}

// ---- Leaving the terminal -------------------------------------------------------------------------

class WithoutAlternateScreen : public ::testing::TestWithParam<const char*> {};

// Where the viewer drew on the shell's own screen, it leaves that screen clean and the cursor at
// the top left, so that the prompt does not land on the status row.
TEST_P(WithoutAlternateScreen, TheEndLeavesAClearScreenAndTheCursorAtTheTopLeft) {
  Terminal t;
  StartProgram(t, "formview", 25, GetParam());
  ASSERT_TRUE(RowStartsWith(t, 25, " L: "));
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_EQ(ScreenDump(t).find_first_not_of(" \n"), std::string::npos) << ScreenDump(t);
  EXPECT_EQ(e2e::CursorAt(t).row, 1);
  EXPECT_EQ(e2e::CursorAt(t).col, 1);
}

INSTANTIATE_TEST_SUITE_P(Types, WithoutAlternateScreen, ::testing::Values("linux", "vt100", "vt220"),
                         [](const auto& info) { return std::string(info.param); });

// ---- Terminal types -----------------------------------------------------------------------------

// The number of times the text occurs on the screen, read as one line, so that a message that
// wrapped counts too.
int Occurrences(const Terminal& t, const std::string& text) {
  std::string screen;
  for (int row = 1; row <= t.rows; ++row) screen += Row(t, row);
  int count = 0;
  for (size_t at = screen.find(text); at != std::string::npos; at = screen.find(text, at + 1)) ++count;
  return count;
}

struct UnknownType {
  const char* name;
  const char* type;  // empty: TERM not set
  const char* note;
};

void PrintTo(const UnknownType& c, std::ostream* out) { *out << c.name; }

class UnknownTerminalType : public ::testing::TestWithParam<UnknownType> {};

// A type missing from terminfo, or none at all: the viewer runs in colour with its built-in
// description and says so once, after the terminal is given back.
TEST_P(UnknownTerminalType, RunsWithTheBuiltInDescriptionAndSaysSoOnceAfterwards) {
  Terminal t;
  StartProgram(t, "bookview", 25, GetParam().type);
  ASSERT_TRUE(Shows(t, kMenuHint));
  EXPECT_TRUE(t.altScreen);
  EXPECT_EQ(Occurrences(t, "built-in description"), 0);
  e2e::Press(t, VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(t, " <Q>uit "));
  EXPECT_GE(e2e::ColourIndex(e2e::CellAt(t, 1, 1).bg), 0) << "status row in colour";
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_EQ(Occurrences(t, GetParam().note), 1) << ScreenDump(t);
  EXPECT_EQ(Occurrences(t, "built-in description"), 1) << ScreenDump(t);
}

INSTANTIATE_TEST_SUITE_P(Types, UnknownTerminalType,
                         ::testing::Values(UnknownType{"MissingFromTerminfo", "xterm-nosuchtype", "TERM=xterm-nosuchtype is not in terminfo"},
                                           UnknownType{"NotSet", "", "TERM is not set"}),
                         [](const auto& info) { return std::string(info.param.name); });

// A type that cannot move the cursor is refused, with what it lacks and what to do.
TEST(TerminalTypes, DumbIsRefusedWithWhatItLacksAndWhatToDo) {
  Terminal t;
  StartProgram(t, "bookview", 25, "dumb");
  e2e::ExpectExitCode(t, 1);
  const std::string screen = ScreenDump(t);
  EXPECT_FALSE(t.altScreen);
  EXPECT_NE(screen.find("can move its cursor"), std::string::npos) << screen;
  EXPECT_NE(screen.find("TERM=xterm-256color"), std::string::npos) << screen;
}

}  // namespace

// ---- Repaint ----------------------------------------------------------------------------------------

// What another process writes over the viewer's screen stays until Ctrl-L, which paints everything
// again (and repeats the search, of which there is none yet).
TEST(TerminalRepaint, CtrlLPaintsOverWhatWasWrittenBehindTheViewersBack) {
  Terminal t;
  StartProgram(t, "formview", 25);
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 25).find("<Q>uit") != std::string::npos; })) << ScreenDump(t);
  e2e::DrainUntilQuiet(t, 100);
  const std::string row = Row(t, 10);
  const std::string stray = "\x1b[10;1HSTRAY OUTPUT OF ANOTHER PROGRAM";
  vterm_input_write(t.vt, stray.data(), stray.size());
  ASSERT_NE(Row(t, 10).find("STRAY"), std::string::npos);
  e2e::Send(t, "\x0c");
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 10) == row; })) << ScreenDump(t);
}

// Many resizes with keys pressed in between, without waiting for the viewer: once the terminal
// is 80x25 again, the viewer draws for 25 rows, the status row at the bottom.
TEST(TerminalSizes, ResizesBetweenKeysEndWithTheRowsOfTheLastSize) {
  Terminal t;
  StartProgram(t, "bookview", 25);
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::Send(t, "c");
  ASSERT_TRUE(RowStartsWith(t, 25, " L: "));
  for (int k = 0; k < 300; ++k) {
    e2e::Resize(t, 25 + (k * 7) % 36, 80);
    e2e::Press(t, k % 3 == 0 ? VTERM_KEY_UP : VTERM_KEY_DOWN);
    e2e::Pump(t, 0);
  }
  e2e::Resize(t, 25, 80);
  e2e::DrainUntilQuiet(t, 300);
  EXPECT_TRUE(RowStartsWith(t, 25, " L: "));
  EXPECT_NE(Row(t, 1).find("<M>enu"), std::string::npos) << ScreenDump(t);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}
