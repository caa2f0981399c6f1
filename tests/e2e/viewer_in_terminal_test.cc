// The real programs in a pseudo-terminal of 80x25 under an emulated terminal: what they show, how
// they take keys, and that every way out gives the terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <string>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

using e2e::ExpectExitCode;
using e2e::ExpectTerminalGivenBack;
using e2e::Interruption;
using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

// The whole bottom row of the section menu, blanks included.
const std::string kWholeMenuHint = " Select with arrow keys, Enter to accept, <C>ancel, Escape or \"Q\" to quit ";
const std::string kQuitHint = " <Q>uit ";

// The build folder on PATH: that is where the programs find HELP.DOC. The programs run in "/", so
// only the search along PATH can find it.
void StartProgram(Terminal& t, const std::string& name, const std::vector<std::string>& args = {},
                  const std::vector<std::string>& more = {}) {
  std::vector<std::string> env{"PATH=" VIEWER_BIN_DIR ":/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"};
  env.insert(env.end(), more.begin(), more.end());
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/" + name, args, env));
}

// Waits until the bottom row begins with the text: a question, or the status row back again.
::testing::AssertionResult BottomRowStartsWith(Terminal& t, const std::string& text) {
  if (e2e::WaitUntil(t, [&] { return Row(t, e2e::kRows).starts_with(text); })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "bottom row never began with \"" << text << "\"; the screen:\n"
                                       << ScreenDump(t);
}

// The line position on the bottom row: the last line on screen, right-aligned in columns 4 to 8.
int ShownPosition(const Terminal& t) {
  const std::string digits = Row(t, e2e::kRows).substr(3, 5);
  return digits.find_first_of("0123456789") == std::string::npos ? -1 : std::stoi(digits);
}

::testing::AssertionResult PositionBecomes(Terminal& t, int position) {
  if (e2e::WaitUntil(t, [&] { return ShownPosition(t) == position; })) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "position " << ShownPosition(t) << ", not " << position
                                       << "; the screen:\n" << ScreenDump(t);
}

// The terminal while the program runs: alternate screen, no cursor, raw keys, wheel as cursor keys,
// no mouse reports unless asked for.
void ExpectTerminalTaken(const Terminal& t) {
  EXPECT_TRUE(t.altScreen);
  EXPECT_FALSE(t.cursorVisible);
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1007), true);
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1000), std::nullopt);
  termios now{};
  ASSERT_EQ(tcgetattr(t.master, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), 0u);
}

// Status rows in colour scheme 5: white (bright 7) on red (1) in the terminal's palette.
void ExpectStatusColoursOfScheme5(const Terminal& t) {
  for (const auto& [col, row] : {std::pair{1, 1}, std::pair{80, 1}, std::pair{1, e2e::kRows}, std::pair{80, e2e::kRows}}) {
    const VTermScreenCell cell = e2e::CellAt(t, col, row);
    EXPECT_EQ(e2e::ColourIndex(cell.fg), 15) << "column " << col << ", row " << row;
    EXPECT_EQ(e2e::ColourIndex(cell.bg), 1) << "column " << col << ", row " << row;
  }
}

// From the section menu to the first page, then the paging keys: PgDn shows the last line of one
// page as the first of the next, Down scrolls the terminal by one row and draws only the new line.
TEST(ViewerInTerminal, PagesAndScrollsThroughTheManualAndQuitsWithQ) {
  Terminal t;
  StartProgram(t, "bookview", {"5"});
  ASSERT_TRUE(Shows(t, kWholeMenuHint));
  ExpectTerminalTaken(t);

  e2e::Press(t, VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(t, kQuitHint));
  EXPECT_NE(Row(t, 1).find(" F1, <M>enu, <I>nfo "), std::string::npos) << "help hint: HELP.DOC found along PATH";
  ExpectStatusColoursOfScheme5(t);
  const int first = ShownPosition(t);
  ASSERT_GT(first, 0) << ScreenDump(t);

  const std::string lastRow = Row(t, 24);
  e2e::Press(t, VTERM_KEY_PAGEDOWN);
  ASSERT_TRUE(PositionBecomes(t, first + 22));
  EXPECT_EQ(Row(t, 2), lastRow);

  const std::string secondRow = Row(t, 3);
  const int scrolls = t.scrolls;
  e2e::Press(t, VTERM_KEY_DOWN);
  ASSERT_TRUE(PositionBecomes(t, first + 23));
  EXPECT_EQ(Row(t, 2), secondRow);
  EXPECT_GT(t.scrolls, scrolls) << "the terminal scrolled rather than the page being repainted";

  e2e::Send(t, "q");
  ExpectExitCode(t, 0);
  ExpectTerminalGivenBack(t);
}

// Esc in the section menu asks first; the question ignores other keys (C would close the menu),
// N takes it away and leaves the menu, and Y ends the program.
TEST(ViewerInTerminal, SectionMenuAsksBeforeQuittingOnEscape) {
  Terminal t;
  StartProgram(t, "bookview");
  ASSERT_TRUE(Shows(t, kWholeMenuHint));

  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Shows(t, "Quit ? (Y/N)"));
  e2e::Send(t, "c");
  e2e::Send(t, "n");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return ScreenDump(t).find("Quit ? (Y/N)") == std::string::npos; }))
      << ScreenDump(t);
  EXPECT_NE(Row(t, e2e::kRows).find(kWholeMenuHint), std::string::npos);

  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(Shows(t, "Quit ? (Y/N)"));
  e2e::Send(t, "y");
  ExpectExitCode(t, 0);
  ExpectTerminalGivenBack(t);
}

// A paste longer than the key queue, then Enter, at a question: every key gets through, and the
// Enter answers it.
TEST(ViewerInTerminal, APasteLongerThanTheKeyQueueLosesNoKey) {
  Terminal t;
  StartProgram(t, "bookview");
  ASSERT_TRUE(Shows(t, kWholeMenuHint));
  e2e::Send(t, "\r");
  ASSERT_TRUE(Shows(t, kQuitHint));
  e2e::Send(t, "f");
  ASSERT_TRUE(Shows(t, "Text to find:"));
  e2e::Send(t, std::string(300, 'x') + "\r");
  ASSERT_TRUE(Shows(t, "<G>lobal or <L>ocal search?"));
  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return ScreenDump(t).find("<G>lobal") == std::string::npos; }))
      << ScreenDump(t);
  ASSERT_TRUE(Shows(t, kQuitHint));
  e2e::Send(t, "q");
  ExpectExitCode(t, 0);
  ExpectTerminalGivenBack(t);
}

// How the viewer is stopped under the shell: Ctrl-Z typed, or SIGSTOP from outside, sent to the
// terminal's foreground process group (the viewer's job) while the viewer holds the terminal.
struct StopAndKill {
  bool typed;
  std::string kill;
  bool tostop = false;  // stty tostop in the shell: a write from the background stops the writer
  std::string assignments = "";  // typed before the viewer's path
};

void Stop(Terminal& t, bool typed) {
  if (typed) {
    e2e::Send(t, "\x1a");
  } else {
    ASSERT_EQ(kill(-tcgetpgrp(t.master), SIGSTOP), 0);
  }
}

// Under a shell with job control, a viewer stopped and then sent a signal to end by the shell
// (which continues it in the background) ends with 130 and leaves the terminal to the shell; under
// tostop it writes nothing on its way out, which would stop it again.
TEST(ViewerInTerminal, StoppedAndThenKilledFromTheShellEnds) {
  for (const auto& [typed, kill, tostop, assignments] : {
           StopAndKill{true, "kill %1"},
           StopAndKill{true, "kill -HUP %1"},
           StopAndKill{false, "kill %1"},
           StopAndKill{true, "kill %1", true},
           StopAndKill{true, "kill -HUP %1", true, "TERM=no-such-terminal "},  // a note for standard error
           StopAndKill{false, "kill %1", true},
       }) {
    SCOPED_TRACE(assignments + (typed ? "Ctrl-Z, " : "SIGSTOP, ") + kill + (tostop ? ", tostop" : ""));
    Terminal t;
    ASSERT_TRUE(e2e::Start(t, "/bin/bash", {"--norc", "--noprofile", "-i"},
                           {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8", "PS1=$ "}));
    ASSERT_TRUE(Shows(t, "$ "));
    if (tostop) {
      e2e::Send(t, "stty tostop\r");
      ASSERT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 2).starts_with("$ "); })) << ScreenDump(t);
    }
    e2e::Send(t, assignments + VIEWER_BIN_DIR "/bookview\r");
    ASSERT_TRUE(Shows(t, kWholeMenuHint));
    Stop(t, typed);
    ASSERT_TRUE(Shows(t, "Stopped"));
    e2e::DrainUntilQuiet(t, 200);  // the shell's prompt: it reads what is typed from now on
    // The shell's own view of the job may still say stopped just after the kill: it waits for the end
    // of the process, and then tells how the job ended.
    e2e::Send(t, kill + "; while kill -0 %1 2>/dev/null; do sleep 0.05; done; echo ended-$((1+1))\r");
    ASSERT_TRUE(Shows(t, "ended-2"));
    EXPECT_TRUE(Shows(t, "Exit 130"));
    // Stopped from outside, the viewer still held the terminal; under tostop it may not write from
    // the background, so its screen stays.
    EXPECT_EQ(t.altScreen, !typed && tostop);
    e2e::Send(t, "exit\r");
    EXPECT_TRUE(e2e::WaitForExit(t).has_value());
  }
}

// A document without sections asks on the bottom row, with the cursor on the offered answer.
TEST(ViewerInTerminal, QuitQuestionOnTheBottomRowTakesEnterAsYes) {
  Terminal t;
  StartProgram(t, "formview");
  ASSERT_TRUE(BottomRowStartsWith(t, " L: "));

  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BottomRowStartsWith(t, "  Quit? (Y/N) Y  "));
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_TRUE(e2e::WaitUntil(t, [&] {
    const VTermPos cursor = e2e::CursorAt(t);
    return cursor.col == 15 && cursor.row == e2e::kRows;
  })) << "cursor on the Y";

  e2e::Send(t, "n");
  ASSERT_TRUE(BottomRowStartsWith(t, " L: "));
  EXPECT_FALSE(t.cursorVisible);

  e2e::Press(t, VTERM_KEY_ESCAPE);
  ASSERT_TRUE(BottomRowStartsWith(t, "  Quit? (Y/N) Y  "));
  e2e::Press(t, VTERM_KEY_ENTER);
  ExpectExitCode(t, 0);
  ExpectTerminalGivenBack(t);
}

// Started by its path from "/", with a PATH that leads nowhere near it: the help file is found
// beside the program, F1 is offered and H shows the help screen.
TEST(ViewerInTerminal, FindsTheHelpFileBesideTheProgramAsALastResort) {
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, {"PATH=/usr/bin:/bin", "TERM=xterm-256color", "LANG=C.UTF-8"}));
  ASSERT_TRUE(Shows(t, kWholeMenuHint));
  e2e::Press(t, VTERM_KEY_ENTER);
  ASSERT_TRUE(Shows(t, kQuitHint));
  EXPECT_NE(Row(t, 1).find(" F1, <M>enu, <I>nfo "), std::string::npos) << ScreenDump(t);
  e2e::Send(t, "h");
  ASSERT_TRUE(Shows(t, " Press any key "));
  EXPECT_EQ(ScreenDump(t).find("Cannot find HELP.DOC"), std::string::npos) << ScreenDump(t);
  e2e::Send(t, " q");
  ExpectExitCode(t, 0);
}

// An invalid colour number: the message stays on the normal screen once the terminal is given back.
TEST(ViewerInTerminal, InvalidColourNumberLeavesItsMessageOnTheNormalScreen) {
  Terminal t;
  StartProgram(t, "bookview", {"19"});
  ExpectExitCode(t, 0);
  ExpectTerminalGivenBack(t);
  EXPECT_NE(ScreenDump(t).find("Valid colours 0..18"), std::string::npos) << ScreenDump(t);
}

class ViewerInterrupted : public ::testing::TestWithParam<Interruption> {};

// Ctrl-C (the PC's Ctrl-Break), Ctrl-\ (the shell's quit key), SIGTERM, SIGHUP and SIGQUIT end the
// program at once with 130, and the terminal is given back even so, its mouse reports too.
TEST_P(ViewerInterrupted, EndsWith130AndGivesTheTerminalBack) {
  Terminal t;
  StartProgram(t, "bookview", {}, {"VIEWER_MOUSE=on"});
  ASSERT_TRUE(Shows(t, kWholeMenuHint));
  e2e::Interrupt(t, GetParam());
  ExpectExitCode(t, 130);
  ExpectTerminalGivenBack(t);
}

INSTANTIATE_TEST_SUITE_P(Interruptions, ViewerInterrupted,
                         ::testing::Values(Interruption{"CtrlC", 0, "\x03"}, Interruption{"CtrlBackslash", 0, "\x1c"},
                                           Interruption{"Sigterm", SIGTERM, nullptr},
                                           Interruption{"Sighup", SIGHUP, nullptr},
                                           Interruption{"Sigquit", SIGQUIT, nullptr}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
