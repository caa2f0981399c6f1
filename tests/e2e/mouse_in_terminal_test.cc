// The mouse and the clipboard of the real bookview in a pseudo-terminal under an emulated terminal:
// with VIEWER_MOUSE=on the terminal reports clicks, which choose titles of the section menu,
// program lines and the hints of the status rows, and the wheel, which scrolls three lines; the
// reports are off while a program of the document runs and after every way out. C puts the
// screen's lines on the terminal's clipboard through OSC 52.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "program_folders.h"
#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

using e2e::kMenuHint;
const std::string kLauncherHint = "Select program to execute";
const std::string kFirstProgramLine = "List the files of the current folder";
constexpr std::string_view kPausePrompt = "Press any key to return to text viewer";
constexpr int kButtons = 1000, kSgr = 1006;

// The row (from 1) and column of the first cell of the text on the screen; {0, 0} when absent.
struct Place {
  int row = 0;
  int col = 0;
};
Place Find(const Terminal& t, std::string_view text) {
  for (int row = 1; row <= e2e::kRows; ++row) {
    const std::string shown = Row(t, row);
    const std::size_t at = shown.find(text);
    if (at == std::string::npos) continue;
    int col = 1;  // cells, not bytes: the rows are UTF-8
    for (std::size_t i = 0; i < at; ++i) col += (uint8_t(shown[i]) & 0xC0) != 0x80 ? 1 : 0;
    return {row, col};
  }
  return {};
}

bool ReportsOn(const Terminal& t) {
  return e2e::LastDecMode(t.transcript, kButtons) == true && e2e::LastDecMode(t.transcript, kSgr) == true;
}
bool ReportsOff(const Terminal& t) {
  return e2e::LastDecMode(t.transcript, kButtons) == false && e2e::LastDecMode(t.transcript, kSgr) == false;
}

// The line position on the bottom row: the last line on screen, right-aligned in columns 4 to 8.
int ShownPosition(const Terminal& t) {
  const std::string digits = Row(t, e2e::kRows).substr(3, 5);
  return digits.find_first_of("0123456789") == std::string::npos ? -1 : std::stoi(digits);
}

class MouseInTerminal : public testing::Test {
 protected:
  void Start(const std::vector<std::string>& more = {"VIEWER_MOUSE=on"}) {
    ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, folders.Environment(more), folders.Work()));
    ASSERT_TRUE(Shows(t, kMenuHint));
    e2e::DrainUntilQuiet(t, 100);
  }
  // Clicks the middle of the text where the screen shows it.
  void ClickOn(std::string_view text) {
    const Place place = Find(t, text);
    ASSERT_GT(place.row, 0) << "no \"" << text << "\" on the screen:\n" << ScreenDump(t);
    e2e::Click(t, place.col + int(text.size()) / 2, place.row);
  }
  void Quit() {
    e2e::Send(t, "q");
    e2e::ExpectExitCode(t, 0);
    e2e::ExpectTerminalGivenBack(t);
  }
  e2e::ProgramFolders folders;
  Terminal t;
};

// One click on a title of the section menu highlights it, a second opens its section.
TEST_F(MouseInTerminal, ClicksOnAMenuTitleHighlightItAndThenOpenIt) {
  Start();
  EXPECT_TRUE(ReportsOn(t));
  ClickOn("Program lines and the launcher");
  e2e::DrainUntilQuiet(t, 100);
  EXPECT_NE(Row(t, e2e::kRows).find(kMenuHint), std::string::npos) << "one click only highlights";
  ClickOn("Program lines and the launcher");
  ASSERT_TRUE(Shows(t, "19. Program lines and the launcher")) << ScreenDump(t);
  Quit();
}

// A click on a program line opens the launcher's bar on it, a second runs it: the reports are off
// while the program runs and on again once the viewer has its screen back.
TEST_F(MouseInTerminal, ClicksOnAProgramLineRunItWithTheReportsOffMeanwhile) {
  Start();
  e2e::Send(t, "c");
  e2e::Send(t, "fList the files\r\r");
  ASSERT_TRUE(Shows(t, "Start a shell"));
  e2e::DrainUntilQuiet(t, 100);
  ClickOn(kFirstProgramLine);
  ASSERT_TRUE(Shows(t, kLauncherHint));
  ClickOn(kFirstProgramLine);
  ASSERT_TRUE(Shows(t, std::string(kPausePrompt)));
  EXPECT_TRUE(ReportsOff(t)) << "while the program's output shows";
  e2e::Send(t, " ");
  ASSERT_TRUE(Shows(t, kFirstProgramLine));
  e2e::DrainUntilQuiet(t, 100);
  EXPECT_TRUE(ReportsOn(t)) << "the viewer's screen back";
  Quit();
}

// A click on a hint does what its key does; the wheel scrolls three lines; a click on <Q>uit ends
// the program with the terminal given back.
TEST_F(MouseInTerminal, HintsAndTheWheel) {
  Start();
  e2e::Send(t, "c");
  ASSERT_TRUE(Shows(t, " <Q>uit "));
  e2e::DrainUntilQuiet(t, 100);
  const int first = ShownPosition(t);
  ClickOn("Dn");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return ShownPosition(t) == first + 22; })) << ScreenDump(t);
  e2e::Wheel(t, 40, 12, false);
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return ShownPosition(t) == first + 25; })) << ScreenDump(t);
  e2e::Wheel(t, 40, 12, true);
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return ShownPosition(t) == first + 22; })) << ScreenDump(t);
  ClickOn("<F>ind");
  ASSERT_TRUE(Shows(t, "Text to find:"));
  e2e::Send(t, "\x1b");
  e2e::DrainUntilQuiet(t, 100);
  ClickOn("<Q>uit");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_TRUE(ReportsOff(t));
}

// Without the setting the terminal is never asked for the mouse's reports: its own selection works.
TEST_F(MouseInTerminal, OffByDefault) {
  Start({});
  EXPECT_EQ(e2e::LastDecMode(t.transcript, kButtons), std::nullopt);
  Quit();
  EXPECT_EQ(e2e::LastDecMode(t.transcript, kButtons), std::nullopt);
}

// Ctrl-Z under a shell turns the reports off with the rest of the terminal's modes, fg on again.
TEST(MouseUnderAShell, CtrlZTurnsTheReportsOffAndFgOnAgain) {
  e2e::ProgramFolders folders;
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, "/bin/bash", {"--norc", "--noprofile", "-i"}, folders.Environment({"VIEWER_MOUSE=on"}),
                         folders.Work()));
  ASSERT_TRUE(Shows(t, "$ "));
  e2e::Send(t, VIEWER_BIN_DIR "/bookview\r");
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::DrainUntilQuiet(t, 100);
  EXPECT_TRUE(ReportsOn(t));
  e2e::Send(t, "\x1a");
  ASSERT_TRUE(Shows(t, "Stopped"));
  e2e::DrainUntilQuiet(t, 200);
  EXPECT_TRUE(ReportsOff(t));
  e2e::Send(t, "fg\r");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return t.altScreen && ReportsOn(t); })) << ScreenDump(t);
  e2e::DrainUntilQuiet(t, 100);
  e2e::Send(t, "q");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return !t.altScreen; })) << ScreenDump(t);
  EXPECT_TRUE(ReportsOff(t));
  e2e::Send(t, "exit\r");
  EXPECT_TRUE(e2e::WaitForExit(t).has_value());
}

// ---- The clipboard ----------------------------------------------------------------------------------

std::string FromBase64(std::string_view text) {
  constexpr std::string_view kDigits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  uint32_t bits = 0;
  int count = 0;
  for (const char c : text) {
    const std::size_t digit = kDigits.find(c);
    if (digit == std::string_view::npos) break;  // the padding
    bits = bits << 6 | uint32_t(digit);
    count += 6;
    if (count >= 8) {
      count -= 8;
      out += char((bits >> count) & 0xFF);
    }
  }
  return out;
}

// The text of the last OSC 52 that the program sent; empty when none.
std::string LastClipboardText(const Terminal& t) {
  constexpr std::string_view kStart = "\x1b]52;c;";
  const std::size_t at = t.transcript.rfind(kStart);
  if (at == std::string::npos) return "";
  const std::size_t from = at + kStart.size();
  return FromBase64(std::string_view(t.transcript).substr(from, t.transcript.find('\x1b', from) - from));
}

std::string TrimmedRight(std::string text) {
  text.erase(text.find_last_not_of(' ') + 1);
  return text;
}

// Each line cut of its trailing blanks (a line of the text keeps those of the document, the
// margin's too, which a row of the screen does not tell from the blank cells after it).
std::string LinesTrimmed(std::string_view text) {
  std::string lines;
  for (std::size_t at = 0, end; (end = text.find('\n', at)) != std::string_view::npos; at = end + 1) {
    lines += TrimmedRight(std::string(text.substr(at, end - at))) + "\n";
  }
  return lines;
}

// C on the first page: its 23 lines as the screen shows them (no line there wider than it), each
// with its line end, and the note on the bottom row.
TEST(ClipboardInTerminal, CPutsTheScreensLinesOnTheClipboard) {
  e2e::ProgramFolders folders;
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, folders.Environment(), folders.Work()));
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::Send(t, "\r");
  ASSERT_TRUE(Shows(t, " <Q>uit "));
  e2e::DrainUntilQuiet(t, 100);
  std::string screen;
  for (int row = 2; row < e2e::kRows; ++row) screen += TrimmedRight(Row(t, row)) + "\n";
  e2e::Send(t, "c");
  ASSERT_TRUE(Shows(t, "23 lines sent to the terminal's clipboard"));
  const std::string copied = LastClipboardText(t);
  EXPECT_TRUE(copied.ends_with("\n"));
  EXPECT_EQ(LinesTrimmed(copied), screen);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

TEST(ClipboardInTerminal, OffSendsNothing) {
  e2e::ProgramFolders folders;
  Terminal t;
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, folders.Environment({"VIEWER_CLIPBOARD=off"}),
                         folders.Work()));
  ASSERT_TRUE(Shows(t, kMenuHint));
  e2e::Send(t, "\rc");
  ASSERT_TRUE(Shows(t, "Copying to the clipboard is off"));
  EXPECT_EQ(t.transcript.find("\x1b]52;"), std::string::npos);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
}

}  // namespace
