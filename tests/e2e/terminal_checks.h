// Checks shared by the end-to-end tests: text on the screen, the terminal as it was given back, and
// how the program ended.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <optional>
#include <string>

#include "pty_terminal.h"

namespace e2e {

inline ::testing::AssertionResult Shows(Terminal& t, const std::string& text) {
  if (e2e::WaitForText(t, text)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "never showed \"" << text << "\"; the screen:\n" << ScreenDump(t);
}

// The terminal after the program: the normal screen, the cursor shown, the wheel no longer sent as
// cursor keys, and the line discipline's modes as they were before the start.
inline void ExpectTerminalGivenBack(const Terminal& t) {
  EXPECT_FALSE(t.altScreen);
  EXPECT_TRUE(t.cursorVisible);
  EXPECT_EQ(e2e::LastDecMode(t.transcript, 1007), false);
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

}  // namespace e2e
