// Tests of the program's end: standard output kept while the display is held, then written; the
// exit procedures run on every way out.
#include "platform/pc/program_end.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/headless/headless.h"
#include "platform/pc/dos.h"

namespace {

int EndCode(void (*end)()) {
  try {
    end();
  } catch (const headless::ProgramEnded& ended) {
    return ended.exitCode;
  }
  ADD_FAILURE() << "the program did not end";
  return -1;
}

TEST(StandardOutput, KeptWhileTheDisplayIsHeldThenWrittenAtTheEnd) {
  headless::Reset();
  dos::WriteStandardOutput("\r\n");
  dos::WriteStandardOutput("Valid colours 0..18\r\n");
  EXPECT_EQ(headless::StandardOutput(), "");
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(headless::StandardOutput(), "\r\nValid colours 0..18\r\n");
  dos::WriteStandardOutput("after");
  EXPECT_EQ(headless::StandardOutput(), "\r\nValid colours 0..18\r\nafter");
}

TEST(StandardOutput, ResetForgetsWhatWasWrittenAndWhatIsKept) {
  headless::Reset();
  dos::WriteStandardOutput("written");
  EXPECT_EQ(EndCode([] { dos::Terminate(7); }), 7);
  EXPECT_EQ(headless::StandardOutput(), "written");
  headless::Reset();
  EXPECT_EQ(headless::StandardOutput(), "");
  dos::WriteStandardOutput("kept");
  headless::Reset();
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(headless::StandardOutput(), "");
}

// Two exit procedures installed as a module's start-up step installs its own: each keeps the head
// it found and puts it back when it runs.
std::string ran;
dos::ExitProc beforeFirst = nullptr;
dos::ExitProc beforeSecond = nullptr;

void FirstExit() {
  ran += "first ";
  dos::SetExitProcedure(beforeFirst);
}

void SecondExit() {
  ran += "second ";
  dos::SetExitProcedure(beforeSecond);
}

// The second procedure ends the program again itself, as one whose clean-up fails may.
void SecondExitThatEnds() {
  SecondExit();
  dos::Terminate(255);
}

class ExitProcedures : public testing::Test {
 protected:
  void SetUp() override {
    headless::Reset();
    ran.clear();
  }
  static void Install(dos::ExitProc first, dos::ExitProc second) {
    beforeFirst = dos::ExitProcedure();
    dos::SetExitProcedure(first);
    beforeSecond = dos::ExitProcedure();
    dos::SetExitProcedure(second);
  }
};

TEST_F(ExitProcedures, RunLastInstalledFirstAndOnceEach) {
  Install(FirstExit, SecondExit);
  EXPECT_EQ(dos::ExitProcedure(), SecondExit);
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(ran, "second first ");
  EXPECT_EQ(dos::ExitProcedure(), nullptr);
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(ran, "second first ");
}

TEST_F(ExitProcedures, RunOnEveryWayOut) {
  struct Way {
    const char* what;
    void (*end)();
    int exitCode;
  };
  for (const Way& way : {Way{"Ctrl-Break", [] { dos::Terminate(dos::kBreakExitCode); }, dos::kBreakExitCode},
                         Way{"heap exhausted", [] { dos::HeapAllocate(dos::HeapArenaSize() + 1); },
                             dos::kHeapExhaustedExitCode},
                         Way{"an end from within an exit procedure", [] {
                               dos::SetExitProcedure(SecondExitThatEnds);
                               dos::Terminate(0);
                             }, 255}}) {
    SetUp();
    Install(FirstExit, SecondExit);
    EXPECT_EQ(EndCode(way.end), way.exitCode) << way.what;
    EXPECT_EQ(ran, "second first ") << way.what;
  }
}

TEST_F(ExitProcedures, AResetEmptiesTheChain) {
  Install(FirstExit, SecondExit);
  headless::Reset();
  EXPECT_EQ(dos::ExitProcedure(), nullptr);
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(ran, "");
}

void Note(void* what) { ran += *static_cast<const std::string*>(what); }

// What the platform made is undone after the exit procedures, the last made first, also on a heap
// exhaustion; an entry dropped is not, and a freed entry is taken again in the order made.
TEST_F(ExitProcedures, TheUndosOfWhatWasMadeRunAfterThemLastMadeFirst) {
  static std::string first = "undo-first ", dropped = "dropped ", last = "undo-last ", reused = "undo-reused ";
  Install(FirstExit, SecondExit);
  dos::AddExitUndo(Note, &first);
  const int drop = dos::AddExitUndo(Note, &dropped);
  dos::AddExitUndo(Note, &last);
  dos::DropExitUndo(drop);
  dos::AddExitUndo(Note, &reused);
  EXPECT_EQ(EndCode([] { dos::HeapAllocate(dos::HeapArenaSize() + 1); }), dos::kHeapExhaustedExitCode);
  EXPECT_EQ(ran, "second first undo-reused undo-last undo-first ");
  ran.clear();
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(ran, "") << "each runs once";
}

TEST_F(ExitProcedures, TheUndoTableHasRoomForAFewAndSaysWhenFull) {
  static std::string note = "x";
  for (int i = 0; i < dos::kMaxExitUndos; ++i) EXPECT_NE(dos::AddExitUndo(Note, &note), dos::kNoExitUndo);
  EXPECT_EQ(dos::AddExitUndo(Note, &note), dos::kNoExitUndo);
  dos::DropExitUndo(dos::kNoExitUndo);
  headless::Reset();
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(ran, "") << "a reset forgets them";
}

}  // namespace
