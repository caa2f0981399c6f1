// Checks shared by the end-to-end tests: text on the screen, the terminal as it was given back, and
// how the program ended.
#pragma once

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <optional>
#include <ostream>
#include <string>

#include "pty_terminal.h"

namespace e2e {

// The start of the section menu's bottom row: the menu shows.
inline const std::string kMenuHint = "Select with arrow keys";

inline ::testing::AssertionResult Shows(Terminal& t, const std::string& text) {
  if (e2e::WaitForText(t, text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never showed \"" << text << "\"; the screen:\n" << ScreenDump(t);
}

// The terminal after the program: the normal screen, not in reverse video, the cursor shown, the
// wheel no longer sent as cursor keys, the mouse's reports (VIEWER_MOUSE) not left on, and the line
// discipline's modes as they were before the start.
inline void ExpectTerminalGivenBack(const Terminal& t) {
  EXPECT_FALSE(t.altScreen);
  EXPECT_FALSE(t.reverseScreen);
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1007), false);
  EXPECT_NE(e2e::LastDecMode(t.transcript, 1000), true);
  EXPECT_NE(e2e::LastDecMode(t.transcript, 1006), true);
  termios now{};
  ASSERT_EQ(tcgetattr(t.master, &now), 0);
  EXPECT_EQ(now.c_lflag & (ICANON | ECHO), unsigned(ICANON | ECHO));
  EXPECT_EQ(now.c_lflag, t.termiosAtStart.c_lflag);
  EXPECT_EQ(now.c_iflag, t.termiosAtStart.c_iflag);
  EXPECT_EQ(now.c_oflag, t.termiosAtStart.c_oflag);
}

inline void ExpectExitCode(Terminal& t, int code) {
  const std::optional<int> status = e2e::WaitForExit(t);
  ASSERT_TRUE(status) << "still running; the screen:\n" << ScreenDump(t);
  ASSERT_TRUE(WIFEXITED(*status)) << "ended by signal " << WTERMSIG(*status);
  EXPECT_EQ(WEXITSTATUS(*status), code);
}

// A way to ask the program to end: a signal sent to it, or keys typed.
struct Interruption {
  const char* name;
  int signal;          // sent to the program, or 0
  const char* typed;   // typed on the keyboard, when no signal
};

inline void PrintTo(const Interruption& interruption, std::ostream* out) { *out << interruption.name; }

inline void Interrupt(Terminal& t, const Interruption& how) {
  if (how.signal != 0) {
    ASSERT_EQ(kill(t.pid, how.signal), 0);
  } else {
    e2e::Send(t, how.typed);
  }
}

}  // namespace e2e
