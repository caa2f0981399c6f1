// The end of the program on a pseudo-terminal, in a child process: a signal that arrives between
// the end's writes, while the dispositions that the viewer found are in force (as while a program of
// the document runs), neither kills the program nor cuts its reset short.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <array>
#include <csignal>
#include <cstdlib>
#include <string>

#include "platform/backend.h"
#include "platform/pc/dos.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_testing.h"

namespace {

namespace backend = platform::backend;
namespace terminal = platform::terminal;

int arriving = 0;  // the signal that arrives after each of the end's writes

void SignalArrives() { raise(arriving); }

// The viewer on the pseudo-terminal's other side: it takes the terminal, puts back the dispositions
// it found (each signal's default), and ends while the signal arrives between its writes.
[[noreturn]] void ViewerEndingWith(int slave, int signal) {
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  setenv("TERM", "xterm-256color", 1);
  setenv("LANG", "C.UTF-8", 1);
  backend::Open(0, nullptr);
  backend::RestoreSignals();
  arriving = signal;
  terminal::output::afterWrite = SignalArrives;
  dos::Terminate(dos::kBreakExitCode);
}

std::string ReadAll(int master) {
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  std::string bytes;
  std::array<char, 4096> chunk;
  for (ssize_t n; (n = read(master, chunk.data(), chunk.size())) > 0;) bytes.append(chunk.data(), size_t(n));
  return bytes;
}

class SignalDuringTheEnd : public ::testing::TestWithParam<int> {};

TEST_P(SignalDuringTheEnd, NeitherKillsTheProgramNorCutsTheReset) {
  int master = -1, slave = -1;
  winsize size{};
  size.ws_row = 25;
  size.ws_col = 80;
  ASSERT_EQ(openpty(&master, &slave, nullptr, nullptr, &size), 0);
  termios atStart{};
  ASSERT_EQ(tcgetattr(master, &atStart), 0);
  EXPECT_EXIT(ViewerEndingWith(slave, GetParam()), ::testing::ExitedWithCode(dos::kBreakExitCode), "");
  terminal_testing::Emulator emulator;
  emulator.EnableAlternateScreen();
  emulator.Feed(ReadAll(master));
  EXPECT_FALSE(emulator.altScreen);
  EXPECT_TRUE(emulator.cursorVisible);
  termios now{};
  ASSERT_EQ(tcgetattr(master, &now), 0);
  EXPECT_EQ(now.c_lflag, atStart.c_lflag);
  EXPECT_EQ(now.c_iflag, atStart.c_iflag);
  EXPECT_EQ(now.c_oflag, atStart.c_oflag);
  close(slave);
  close(master);
}

INSTANTIATE_TEST_SUITE_P(Signals, SignalDuringTheEnd, ::testing::Values(SIGINT, SIGTERM, SIGHUP),
                         [](const auto& info) { return std::string(sigabbrev_np(info.param)); });

}  // namespace
