// The terminal as the viewer gives it back at its end and takes it back after a program of the
// document: the shell goes on below what the program wrote, the line-drawing set works on the
// terminals that shift to it, what the program left designated or reversed is reset, and the end's
// reset reaches the terminal whole whatever keys arrive meanwhile.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

#include "program_folders.h"
#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

constexpr std::string_view kPausePrompt = "Press any key to return to text viewer";
using e2e::kMenuHint;
const std::string kMarker = "MARKER";

// The folders' environment on a terminal of the type, the helper program ("ls") doing as told; the
// mouse's reports asked for, which every way out turns off.
std::vector<std::string> Environment(const e2e::ProgramFolders& folders, const std::string& type,
                                     const std::string& helperOptions) {
  std::vector<std::string> env = folders.Environment({"CHILD_HELPER_OPTIONS=" + helperOptions, "VIEWER_MOUSE=on"});
  std::ranges::replace(env, std::string("TERM=xterm-256color"), "TERM=" + type);
  return env;
}

// From bookview's section menu to the page of its program lines.
void GoToTheProgramLines(e2e::Terminal& t) {
  ASSERT_TRUE(e2e::Shows(t, kMenuHint));
  e2e::Send(t, "c");
  e2e::Send(t, "fList the files\r\r");
  ASSERT_TRUE(e2e::Shows(t, "Start a shell"));
  e2e::DrainUntilQuiet(t, 100);
}

// [X:ls -l] run, its output shown with the pause prompt below it, and a key back to the page.
void RunTheProgramAndComeBack(e2e::Terminal& t) {
  e2e::Send(t, "x\r");
  ASSERT_TRUE(e2e::Shows(t, std::string(kPausePrompt)));
  e2e::Send(t, " ");
  ASSERT_TRUE(e2e::Shows(t, "Start a shell"));
  e2e::DrainUntilQuiet(t, 100);
}

// The program (child of a shell in the pseudo-terminal) that the shell started, once it has.
pid_t ChildOf(pid_t parent) {
  pid_t child = -1;
  for (int tries = 0; tries < 500 && child < 0; ++tries) {
    std::ifstream children("/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children");
    if (!(children >> child)) {
      child = -1;
      usleep(10000);
    }
  }
  return child;
}

// The process has ended: it is gone, or a zombie that its parent has yet to reap.
bool Ended(pid_t pid) {
  std::ifstream status("/proc/" + std::to_string(pid) + "/stat");
  std::string skipped;
  char state = 'Z';
  status >> skipped >> skipped >> state;  // the pid, the name in parentheses (one word here), the state
  return state == 'Z';
}

// ---- The shell's screen after the end ------------------------------------------------------------

struct Ending {
  const char* name;
  std::vector<std::string> typed;  // typed at the page one after another, each once the viewer is quiet, or
  int signal;                      // sent to the viewer
};

struct EndingOnTerminal {
  Ending ending;
  const char* type;
};

void PrintTo(const EndingOnTerminal& c, std::ostream* out) { *out << c.ending.name << " on " << c.type; }

// Everything that the program wrote is there, "line 1" to "line 30" one after another, the pause
// prompt on the line below the last, and the shell's lines below that (each begins as given).
::testing::AssertionResult ShellGoesOnBelowTheProgram(const e2e::Terminal& t,
                                                      const std::vector<std::string>& shellLines) {
  const std::vector<std::string> lines = e2e::Lines(t);
  std::string all;
  for (const std::string& line : lines) all += line + "\n";
  const auto first = std::ranges::find(lines, "line 1");
  if (lines.end() - first < 31 + std::ssize(shellLines)) {
    return ::testing::AssertionFailure() << "the program's lines are not all there:\n" << all;
  }
  for (int n = 1; n <= 30; ++n) {
    if (first[n - 1] != "line " + std::to_string(n)) {
      return ::testing::AssertionFailure() << "line " << n << " was overwritten:\n" << all;
    }
  }
  if (first[30].find(kPausePrompt) == std::string::npos) {
    return ::testing::AssertionFailure() << "the pause prompt is not below the last line:\n" << all;
  }
  for (size_t n = 0; n < shellLines.size(); ++n) {
    if (!first[31 + std::ptrdiff_t(n)].starts_with(shellLines[n])) {
      return ::testing::AssertionFailure() << "the shell did not go on below the pause prompt:\n" << all;
    }
  }
  return ::testing::AssertionSuccess();
}

class ShellAfterTheEnd : public ::testing::TestWithParam<EndingOnTerminal> {};

// The viewer runs under a shell that prints a marker when it has ended; the program printed 30
// lines before the pause prompt, the viewer came back and then ended.
TEST_P(ShellAfterTheEnd, ComesOnALineOfItsOwnBelowTheProgramsOutputAndThePausePrompt) {
  const EndingOnTerminal& c = GetParam();
  e2e::ProgramFolders folders;
  e2e::Terminal t;
  ASSERT_TRUE(e2e::Start(t, "/bin/sh", {"-c", "\"$0\"; echo " + kMarker, VIEWER_BIN_DIR "/bookview"},
                         Environment(folders, c.type, "--lines"), folders.Work()));
  GoToTheProgramLines(t);
  RunTheProgramAndComeBack(t);
  if (c.ending.signal != 0) {
    const pid_t viewer = ChildOf(t.pid);
    ASSERT_GT(viewer, 0);
    ASSERT_EQ(kill(viewer, c.ending.signal), 0);
  }
  for (const std::string& keys : c.ending.typed) {
    e2e::Send(t, keys);
    e2e::DrainUntilQuiet(t, 100);
  }
  ASSERT_TRUE(e2e::Shows(t, kMarker));
  e2e::WaitForExit(t);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_TRUE(ShellGoesOnBelowTheProgram(t, {kMarker}));
}

std::vector<EndingOnTerminal> EndingsOnTerminals() {
  const Ending endings[] = {{"Q", {"q"}, 0},       {"EscapeAndYes", {"\x1b", "\x1b", "y"}, 0}, {"CtrlC", {"\x03"}, 0},
                            {"Sigterm", {}, SIGTERM}, {"Sighup", {}, SIGHUP}};
  std::vector<EndingOnTerminal> cases;
  for (const char* type : {"xterm-256color", "vt100"}) {
    for (const Ending& ending : endings) cases.push_back({ending, type});
  }
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Endings, ShellAfterTheEnd, ::testing::ValuesIn(EndingsOnTerminals()),
                         [](const auto& info) {
                           std::string type = info.param.type;
                           std::erase(type, '-');
                           return std::string(info.param.ending.name) + "On" + type;
                         });

class ShellAfterAnEndFromTheBackground : public ::testing::TestWithParam<const char*> {};

// Under a shell with job control: Ctrl-Z at the page after the program, then the shell ends the
// stopped viewer; the shell's lines come below the program's output and the pause prompt.
TEST_P(ShellAfterAnEndFromTheBackground, ComesBelowTheProgramsOutputAndThePausePrompt) {
  e2e::ProgramFolders folders;
  e2e::Terminal t;
  ASSERT_TRUE(e2e::Start(t, "/bin/bash", {"--norc", "--noprofile", "-i"}, Environment(folders, GetParam(), "--lines"),
                         folders.Work()));
  ASSERT_TRUE(e2e::Shows(t, "$ "));
  e2e::Send(t, VIEWER_BIN_DIR "/bookview\r");
  GoToTheProgramLines(t);
  const pid_t viewer = ChildOf(t.pid);
  ASSERT_GT(viewer, 0);
  RunTheProgramAndComeBack(t);
  e2e::Send(t, "\x1a");
  ASSERT_TRUE(e2e::Shows(t, "Stopped"));
  e2e::DrainUntilQuiet(t, 200);
  e2e::Send(t, "kill %1\r");
  for (int tries = 0; tries < 500 && !Ended(viewer); ++tries) e2e::Pump(t, 10);
  ASSERT_TRUE(Ended(viewer));
  e2e::DrainUntilQuiet(t, 100);
  e2e::Send(t, "echo " + kMarker + "\r");
  ASSERT_TRUE(e2e::WaitUntil(t, [&] { return std::ranges::count(e2e::Lines(t), kMarker) == 1; })) << e2e::ScreenDump(t);
  EXPECT_TRUE(ShellGoesOnBelowTheProgram(t, {"", "[1]+  Stopped"}));
  e2e::Send(t, "exit\r");
  EXPECT_TRUE(e2e::WaitForExit(t).has_value());
}

INSTANTIATE_TEST_SUITE_P(Types, ShellAfterAnEndFromTheBackground, ::testing::Values("xterm-256color", "vt100"),
                         [](const auto& info) {
                           std::string type = info.param;
                           std::erase(type, '-');
                           return type;
                         });

// ---- Line drawing on the terminals that shift to it ---------------------------------------------

// A cell of a frame or a shade: the box-drawing characters and the three shades, which the
// line-drawing set has (the blocks it has not).
bool IsFrameOrShade(uint32_t ch) { return (ch >= 0x2500 && ch <= 0x257F) || (ch >= 0x2591 && ch <= 0x2593); }

// bookview's section menu, quiet, in a terminal of the type and the locale.
void StartAtTheSectionMenu(e2e::Terminal& t, const std::string& type, const std::string& lang) {
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, {"PATH=/usr/bin:/bin", "TERM=" + type, "LANG=" + lang}));
  ASSERT_TRUE(e2e::Shows(t, kMenuHint));
  e2e::DrainUntilQuiet(t, 100);
}

class LineDrawingWithoutUtf8 : public ::testing::TestWithParam<const char*> {};

// Where a terminal's smacs shifts to G1 (SO), its enacs designates the line-drawing set there
// first: every cell of a frame or a shade that the section menu shows in UTF-8 is one in the C
// locale too; and the shell gets the terminal back in its normal set.
TEST_P(LineDrawingWithoutUtf8, EveryFrameCellIsAFrameGlyphAndTheNormalSetComesBack) {
  e2e::Terminal utf8, t;
  StartAtTheSectionMenu(utf8, "xterm-256color", "C.UTF-8");
  StartAtTheSectionMenu(t, GetParam(), "C");
  int frameCells = 0;
  for (int row = 1; row <= t.rows; ++row) {
    for (int column = 1; column <= t.columns; ++column) {
      if (!IsFrameOrShade(e2e::CellAt(utf8, column, row).chars[0])) continue;
      ++frameCells;
      ASSERT_TRUE(IsFrameOrShade(e2e::CellAt(t, column, row).chars[0]))
          << "column " << column << ", row " << row << "; the screen:\n" << e2e::ScreenDump(t);
    }
  }
  EXPECT_GT(frameCells, 200);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
  const std::string shellText = "\r\nlqk";
  vterm_input_write(t.vt, shellText.data(), shellText.size());
  EXPECT_EQ(e2e::Row(t, e2e::CursorAt(t).row).substr(0, 3), "lqk") << e2e::ScreenDump(t);
}

INSTANTIATE_TEST_SUITE_P(Types, LineDrawingWithoutUtf8,
                         ::testing::Values("screen", "screen-256color", "tmux-256color", "linux", "vt100"),
                         [](const auto& info) {
                           std::string type = info.param;
                           std::erase(type, '-');
                           return type;
                         });

// ---- What a program leaves behind ----------------------------------------------------------------

struct Damage {
  const char* name;
  const char* helperOptions;
  const char* type;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name << " on " << damage.type; }

class ProgramLeftBehind : public ::testing::TestWithParam<Damage> {};

// The program designates the line-drawing set (as G0, or as G1 shifted out to) or reverses the
// screen: the pause prompt is written in letters, and back in the viewer the page is the same page
// in its own colours.
TEST_P(ProgramLeftBehind, IsResetWhenTheViewerTakesTheTerminalBack) {
  const Damage& c = GetParam();
  e2e::ProgramFolders folders;
  e2e::Terminal t;
  ASSERT_TRUE(
      e2e::Start(t, VIEWER_BIN_DIR "/bookview", {}, Environment(folders, c.type, c.helperOptions), folders.Work()));
  GoToTheProgramLines(t);
  std::vector<std::string> page;
  for (int row = 1; row <= t.rows; ++row) page.push_back(e2e::Row(t, row));
  RunTheProgramAndComeBack(t);
  EXPECT_TRUE(e2e::WaitUntil(t, [&] {
    for (int row = 1; row <= t.rows; ++row) {
      if (e2e::Row(t, row) != page[size_t(row - 1)]) return false;
    }
    return true;
  })) << e2e::ScreenDump(t);
  EXPECT_FALSE(t.reverseScreen);
  e2e::Send(t, "q");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

std::vector<Damage> Damages() {
  std::vector<Damage> cases;
  for (const char* type : {"xterm-256color", "tmux-256color", "screen", "vt100", "linux"}) {
    cases.push_back({"LineDrawingAsG0", "--g0-line-drawing", type});
    cases.push_back({"LineDrawingAsG1ShiftedOut", "--g1-line-drawing", type});
  }
  for (const char* type : {"xterm-256color", "screen", "vt100"}) cases.push_back({"ReverseScreen", "--reverse", type});
  return cases;
}

INSTANTIATE_TEST_SUITE_P(Damages, ProgramLeftBehind, ::testing::ValuesIn(Damages()), [](const auto& info) {
  std::string type = info.param.type;
  std::erase(type, '-');
  return std::string(info.param.name) + "On" + type;
});

// ---- The end during a flood of keys ----------------------------------------------------------------

// 4,102 key bytes of cursor and paging keys (no key that starts a program, during which Ctrl-C is
// the program's), with a Ctrl-C every 512 bytes: the first ends the viewer, and the rest still
// arrive while it ends, some of them once the shell's modes are back.
std::string KeyFlood() {
  const std::string keys[] = {"\x1b[B", "\x1b[6~", "\x1b[A", "\x1b[5~"};
  std::string flood;
  for (size_t k = 0; flood.size() < 4102; ++k) {
    flood += flood.size() / 512 < (flood.size() + keys[k % 4].size()) / 512 ? "\x03" : keys[k % 4];
  }
  return flood.substr(0, 4102);
}

// Every try: the end writes its whole reset and drains it before the shell's modes come back, and
// no interrupt typed meanwhile cuts it short or flushes it.
TEST(EndDuringAFloodOfKeys, GivesTheWholeTerminalBackEveryTime) {
  const std::string flood = KeyFlood();
  ASSERT_GE(std::ranges::count(flood, '\x03'), 7);
  for (int attempt = 0; attempt < 25; ++attempt) {
    SCOPED_TRACE("attempt " + std::to_string(attempt));
    e2e::Terminal t;
    StartAtTheSectionMenu(t, "xterm-256color", "C.UTF-8");
    e2e::Send(t, "\r");
    ASSERT_TRUE(e2e::Shows(t, " <Q>uit "));
    size_t sent = 0;
    while (!e2e::WaitForExit(t, 0) && sent < flood.size()) {
      const ssize_t written = write(t.master, flood.data() + sent, std::min<size_t>(64, flood.size() - sent));
      if (written > 0) sent += size_t(written);
      e2e::Pump(t, 1);
    }
    e2e::ExpectExitCode(t, 130);
    e2e::DrainUntilQuiet(t, 20, 500);
    e2e::ExpectTerminalGivenBack(t);
    if (HasFailure()) return;
  }
}

}  // namespace
