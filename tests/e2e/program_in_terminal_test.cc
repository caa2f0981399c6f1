// A program run from the viewer in a pseudo-terminal, through the platform's load and execute as
// the program starter uses it (exec_driver): the child's output stays on the normal screen, the
// viewer writes below it, takes the terminal back from whatever the child left, and every way out
// gives the terminal back as it was.
#include <gtest/gtest.h>
#include <signal.h>

#include <string>
#include <vector>

#include "pty_terminal.h"
#include "terminal_checks.h"

namespace {

using e2e::Row;
using e2e::ScreenDump;
using e2e::Shows;
using e2e::Terminal;

constexpr int kYellow = 11;

void StartDriver(Terminal& t, const std::vector<std::string>& args, const std::string& path = VIEWER_BIN_DIR,
                 const std::string& cwd = "/") {
  ASSERT_TRUE(e2e::Start(t, VIEWER_BIN_DIR "/exec_driver", args,
                         {"PATH=" + path, "TERM=xterm-256color", "LANG=C.UTF-8"}, cwd));
}

bool KeysRaw(const Terminal& t) {
  termios now{};
  return tcgetattr(t.master, &now) == 0 && (now.c_lflag & (ICANON | ECHO)) == 0;
}

// A key after the prompt: the viewer takes the terminal back and shows its own screen again.
::testing::AssertionResult BackInTheViewer(Terminal& t) {
  e2e::Send(t, " ");
  return Shows(t, "Viewer again");
}

// The last key: the driver ends, and the terminal is as it was before the start.
void EndsGivingTheTerminalBack(Terminal& t) {
  e2e::Send(t, " ");
  e2e::ExpectExitCode(t, 0);
  e2e::ExpectTerminalGivenBack(t);
}

TEST(ProgramInTerminal, TheChildsOutputStaysAndThePromptIsWrittenBelowIt) {
  Terminal t;
  StartDriver(t, {"child_helper", "one  two $HOME"});
  ASSERT_TRUE(Shows(t, "Result 0  Press a key"));
  EXPECT_FALSE(t.altScreen);
  EXPECT_EQ(Row(t, 1).substr(0, 22), "Executing child_helper");
  EXPECT_EQ(Row(t, 2).substr(0, 5), "[one]");
  EXPECT_EQ(Row(t, 3).substr(0, 5), "[two]");
  EXPECT_EQ(Row(t, 4).substr(0, 7), "[$HOME]");
  EXPECT_TRUE(Row(t, e2e::kRows).starts_with("Result 0  Press a key"));
  EXPECT_EQ(e2e::ColourIndex(e2e::CellAt(t, 1, e2e::kRows).fg), kYellow);
  EXPECT_TRUE(KeysRaw(t));

  ASSERT_TRUE(BackInTheViewer(t));
  EXPECT_TRUE(t.altScreen);
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return Row(t, 2).find("[one]") == std::string::npos; })) << ScreenDump(t);

  EndsGivingTheTerminalBack(t);
}

TEST(ProgramInTerminal, WhatTheChildLeftSetIsResetWhenTheViewerTakesTheTerminalBack) {
  Terminal t;
  StartDriver(t, {"child_helper", "--raw --alt --mouse --hide"});
  ASSERT_TRUE(Shows(t, "Result 0  Press a key"));
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1000), true);

  ASSERT_TRUE(BackInTheViewer(t));
  for (const int mode : {1000, 1006, 2004}) EXPECT_EQ(e2e::LastDecMode(t.transcript, mode), false) << mode;
  EXPECT_TRUE(t.altScreen);
  EXPECT_TRUE(KeysRaw(t));
  EXPECT_EQ(Row(t, 1).find("In the alternate screen"), std::string::npos);

  EndsGivingTheTerminalBack(t);
}

// SIGTERM to the viewer reaches the child; the viewer ends with 130 once it has gone, and gives the
// terminal back from what the child had set.
TEST(ProgramInTerminal, SigtermDuringAChildEndsBothAndGivesTheTerminalBack) {
  Terminal t;
  StartDriver(t, {"child_helper", "--mouse --sleep"});
  ASSERT_TRUE(Shows(t, "[--sleep]"));
  e2e::DrainUntilQuiet(t, 100);
  kill(t.pid, SIGTERM);
  e2e::ExpectExitCode(t, 130);
  e2e::ExpectTerminalGivenBack(t);
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1000), false);
  EXPECT_TRUE(e2e::WaitUntil(t, [&] { return t.outputEnded; })) << "the child still holds the terminal";
}

// Names are looked for case-blind along PATH, and never in the current directory.
TEST(ProgramInTerminal, ProgramsAreFoundAlongPathOnly) {
  struct Case {
    std::string name;
    std::string path;
    std::string cwd;
    std::string result;
  };
  const std::vector<Case> cases{
      {"CHILD_HELPER", VIEWER_BIN_DIR, "/", "Result 0"},
      {"child_helper", "/usr/bin:/bin", VIEWER_BIN_DIR, "Result 2"},
  };
  for (const Case& c : cases) {
    Terminal t;
    StartDriver(t, {c.name, "found"}, c.path, c.cwd);
    ASSERT_TRUE(Shows(t, c.result)) << c.name;
    EXPECT_EQ(Row(t, 2).find("[found]") != std::string::npos, c.result == "Result 0") << ScreenDump(t);
    e2e::Send(t, "  ");
    e2e::ExpectExitCode(t, 0);
  }
}

}  // namespace
