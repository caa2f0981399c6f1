// Tests of the terminal back end's input, read from a pipe in place of the terminal: keys typed
// behind a key queue that the program leaves full; and on a pseudo-terminal, keys still on their
// way when the program ends.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/keys.h"
#include "platform/pc/dos.h"

namespace {

namespace backend = platform::backend;

// Standard input from a pipe that the test types into, while it lives.
class TypedInput {
 public:
  TypedInput() {
    int ends[2];
    EXPECT_EQ(pipe(ends), 0);
    standardInput_ = dup(STDIN_FILENO);
    dup2(ends[0], STDIN_FILENO);
    close(ends[0]);
    typing_ = ends[1];
  }
  ~TypedInput() {
    dup2(standardInput_, STDIN_FILENO);
    close(standardInput_);
    close(typing_);
  }
  TypedInput(const TypedInput&) = delete;
  TypedInput& operator=(const TypedInput&) = delete;

  void Type(std::string_view bytes) const {
    EXPECT_EQ(write(typing_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }

 private:
  int standardInput_ = -1;
  int typing_ = -1;
};

// The keys as text: a character as itself, an extended key as its scan code in angle brackets.
std::string TakeAllKeys() {
  std::string taken;
  keys::PcKey key;
  while (backend::Poll(0)) {
    while (keys::Pop(key)) taken += key.ch != 0 ? std::string(1, char(key.ch)) : "<" + std::to_string(key.scan) + ">";
  }
  return taken;
}

// Ctrl-C and Ctrl-\ typed behind a full key queue end the program at the next look at the
// terminal, however many keys wait ahead of them.
TEST(TerminalInput, AnInterruptBehindAFullKeyQueueEndsTheProgramAtOnce) {
  for (const std::string interrupt : {"\x03", "\x1c"}) {
    SCOPED_TRACE(static_cast<int>(interrupt[0]));
    EXPECT_EXIT(
        {
          const TypedInput input;
          input.Type(std::string(keys::kQueueCapacity, 'a'));
          backend::Poll(0);
          input.Type("more keys" + interrupt);
          backend::Poll(0);
          std::exit(0);
        },
        testing::ExitedWithCode(dos::kBreakExitCode), "");
  }
}

// Keys typed behind a full queue come as typed and in order once the program takes them, however
// long it leaves the queue full: Up, whose sequence the edge of the queue cuts, stays Up, and no
// key is lost when more is typed than the input holds.
TEST(TerminalInput, KeysBehindAFullKeyQueueComeAsTypedAndInOrder) {
  keys::Clear();
  keys::ResetDecoder();
  const TypedInput input;
  std::string typed(keys::kQueueCapacity - 2, 'a');
  std::string expected = typed + "<" + std::to_string(keys::kUp) + ">";
  typed += "\x1b[A";
  for (int i = 0; i < 5000; ++i) typed += static_cast<char>('a' + i % 26);
  expected += typed.substr(keys::kQueueCapacity + 1);
  input.Type(typed);
  ASSERT_TRUE(backend::Poll(0));
  backend::PauseMs(2 * keys::kEscTimeoutMs);  // longer than an Esc waits for the rest of its sequence
  EXPECT_EQ(TakeAllKeys(), expected);
}

// In a session of its own on a pseudo-terminal: the terminal taken, then keys typed after the
// last look at it, then the terminal given back. Exits 1 when the shell would read those keys.
[[noreturn]] void EndWithKeysOnTheirWay() {
  int master = -1, slave = -1;
  if (openpty(&master, &slave, nullptr, nullptr, nullptr) != 0 || setsid() < 0 ||
      ioctl(slave, TIOCSCTTY, 0) != 0) {
    std::_Exit(2);
  }
  dup2(slave, STDIN_FILENO);
  dup2(slave, STDOUT_FILENO);
  setenv("TERM", "xterm-256color", 1);
  backend::Open(0, nullptr);
  constexpr std::string_view kTyped = "echo typed while the viewer ended\n";
  if (write(master, kTyped.data(), kTyped.size()) != static_cast<ssize_t>(kTyped.size())) std::_Exit(2);
  pollfd arrived{STDIN_FILENO, POLLIN, 0};
  if (poll(&arrived, 1, 5000) != 1) std::_Exit(2);  // the keys have reached the terminal's input
  backend::Close();
  fcntl(STDIN_FILENO, F_SETFL, O_NONBLOCK);
  char next[64];
  std::_Exit(read(STDIN_FILENO, next, sizeof next) > 0 ? 1 : 0);
}

// Keys on their way while the program ends are dropped with its modes, so that none reaches the
// shell (an interrupt character among them could flush the reset from the terminal's queue).
TEST(TerminalInput, KeysOnTheirWayWhenTheProgramEndsNeverReachTheShell) {
  EXPECT_EXIT(EndWithKeysOnTheirWay(), testing::ExitedWithCode(0), "");
}

}  // namespace
