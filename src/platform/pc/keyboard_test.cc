// Tests of the console input: key codes, the key script running out, Ctrl-C, showing the screen
// around waits, pauses on the virtual clock, and a resize noticed in the key wait.
#include "platform/pc/keyboard.h"

#include <gtest/gtest.h>

#include "platform/backend.h"
#include "platform/headless/headless.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"

namespace {

// Drives the console input through the headless back end: a test queues keys or a resize, calls
// ReadKey, KeyAvailable, Idle or Pause, then checks the keys read, the frames presented and the
// virtual clock. A wait with nothing left to take throws instead of blocking. Resetting before
// each test keeps held keys, counts and handlers from leaking into the next.
class Keyboard : public testing::Test {
 protected:
  void SetUp() override { headless::Reset(); }
};

TEST_F(Keyboard, AnExtendedKeyGivesZeroThenItsScanCode) {
  headless::PushKey('a');
  headless::PushExtended(keys::kUp);
  headless::PushText("H\r");
  EXPECT_EQ(headless::PendingKeys(), 4);
  EXPECT_EQ(dos::ReadKey(), 'a');
  EXPECT_EQ(dos::ReadKey(), 0);
  // The extended key counts as one and has left the queue whole; its scan code now waits in
  // `pendingScan`, so only 'H' and Enter remain.
  EXPECT_EQ(headless::PendingKeys(), 2);
  EXPECT_TRUE(dos::KeyAvailable());
  // 0x48 is also the code of 'H', read next: only the 0 before it tells the two apart.
  EXPECT_EQ(dos::ReadKey(), 0x48);
  EXPECT_EQ(dos::ReadKey(), 'H');
  EXPECT_EQ(dos::ReadKey(), '\r');
  EXPECT_EQ(headless::PendingKeys(), 0);
}

TEST_F(Keyboard, KeyAvailableLeavesTheKeyForReadKey) {
  EXPECT_FALSE(dos::KeyAvailable());
  headless::PushKey('x');
  EXPECT_TRUE(dos::KeyAvailable());
  EXPECT_TRUE(dos::KeyAvailable());
  // The key has moved from the queue to `lookahead`, yet it still counts as pending until ReadKey
  // hands it out.
  EXPECT_EQ(headless::PendingKeys(), 1);
  EXPECT_EQ(dos::ReadKey(), 'x');
  EXPECT_FALSE(dos::KeyAvailable());
}

TEST_F(Keyboard, WaitingWithAnEmptyScriptEndsTheTestInsteadOfHanging) {
  EXPECT_THROW(dos::ReadKey(), headless::ScriptEnded);
  EXPECT_THROW(dos::Idle(), headless::ScriptEnded);
  headless::PushText("ab");
  std::string read;
  // The key wait of the toolkit: idle, then ask, until a key is there.
  auto readKeyCode = [&] {
    // Idle must not wait while a key is queued, or the second call would throw with 'b' still
    // unread.
    do dos::Idle();
    while (!dos::KeyAvailable());
    read += static_cast<char>(dos::ReadKey());
  };
  readKeyCode();
  readKeyCode();
  EXPECT_EQ(read, "ab");
  EXPECT_THROW(readKeyCode(), headless::ScriptEnded);
}

TEST_F(Keyboard, CtrlCEndsTheProgramWithTheBreakCode) {
  // The plus turns each lambda into a function pointer, giving the braced list a single type.
  for (auto read : {+[] { dos::ReadKey(); }, +[] { dos::KeyAvailable(); }}) {
    headless::Reset();
    headless::PushKey(3);
    try {
      read();
      ADD_FAILURE() << "Ctrl-C was read as a key";
    } catch (const headless::ProgramEnded& end) {
      EXPECT_EQ(end.exitCode, dos::kBreakExitCode);
    }
  }
}

TEST_F(Keyboard, ReadKeyShowsTheScreenBeforeItWaits) {
  headless::PushKey('a');
  dos::ReadKey();
  // A key already queued is read without presenting; only the wait in the next call shows the
  // screen.
  EXPECT_EQ(headless::PresentCount(), 0);
  EXPECT_THROW(dos::ReadKey(), headless::ScriptEnded);
  EXPECT_EQ(headless::PresentCount(), 1);
}

TEST_F(Keyboard, ThePollOfLongWorkShowsTheScreenAtMostEvery200Ms) {
  dos::KeyAvailable();
  dos::KeyAvailable();
  EXPECT_EQ(headless::PresentCount(), 1);
  platform::backend::PauseMs(199);
  dos::KeyAvailable();
  EXPECT_EQ(headless::PresentCount(), 1);
  // Completes 200 ms since the first present, so the next call presents and the one right after it
  // does not.
  platform::backend::PauseMs(1);
  dos::KeyAvailable();
  dos::KeyAvailable();
  EXPECT_EQ(headless::PresentCount(), 2);
}

TEST_F(Keyboard, PauseShowsTheScreenThenRunsTheVirtualClock) {
  dos::Pause(1500);
  EXPECT_EQ(headless::PresentCount(), 1);
  EXPECT_EQ(headless::ClockMilliseconds(), 1500u);
  // A negative time is clamped to 0, so no slice runs and the clock stays put.
  dos::Pause(-5);
  EXPECT_EQ(headless::ClockMilliseconds(), 1500u);
  headless::Reset();
  EXPECT_EQ(headless::ClockMilliseconds(), 0u);
  EXPECT_EQ(headless::PresentCount(), 0);
}

TEST_F(Keyboard, NothingIsShownOnceTheDisplayIsGivenBack) {
  EXPECT_THROW(dos::Terminate(0), headless::ProgramEnded);
  dos::Pause(10);
  EXPECT_EQ(headless::PresentCount(), 0);
}

int changes = 0;
int rowsSeen = 0;
// Records the row count as the handler sees it, which shows that the new size is in place before
// the handler runs.
void CountChange() {
  ++changes;
  rowsSeen = bios::ScreenRows();
}

TEST_F(Keyboard, AResizeRunsTheModeChangeHandlerBeforeTheNextKeyIsRead) {
  changes = 0;
  bios::SetModeChangeHandler(CountChange);
  headless::SetRows(50);
  headless::PushText("abc");
  EXPECT_TRUE(dos::KeyAvailable());  // the poll of long work redraws nothing
  EXPECT_EQ(changes, 0);
  EXPECT_EQ(dos::ReadKey(), 'a');  // taken by KeyAvailable with the resize: the handler comes first
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(rowsSeen, 50);
  EXPECT_EQ(dos::ReadKey(), 'b');
  dos::ReadKey();
  EXPECT_EQ(changes, 1);

  headless::SetRows(30);
  headless::PushKey('d');
  // With 'd' queued Idle returns without waiting, but it still notices the resize.
  dos::Idle();
  EXPECT_EQ(changes, 2);
  EXPECT_EQ(rowsSeen, 30);
}

TEST_F(Keyboard, ResizesBeforeTheHandlerOrWithoutOneRunNothing) {
  changes = 0;
  headless::SetRows(40);
  headless::PushText("ab");
  dos::ReadKey();
  bios::SetModeChangeHandler(CountChange);
  // The first ReadKey already used up the resize while no handler was set, so setting one later
  // does not replay it.
  dos::ReadKey();
  EXPECT_EQ(changes, 0);
  headless::Reset();
  headless::SetRows(30);
  headless::PushKey('a');
  dos::ReadKey();
  EXPECT_EQ(changes, 0);
}

}  // namespace
