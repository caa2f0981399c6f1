// Tests of the program's end: standard output kept while the display is held, then written.
#include "platform/program_end.h"

#include <gtest/gtest.h>

#include "platform/dos.h"
#include "platform/headless.h"

namespace {

// Ending the program throws ProgramEnded here, so the exit code comes back through the catch; an
// end that returns normally fails the test and gives -1.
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
  // Both texts still wait in keptStandardOutput; Terminate emits them joined, in order.
  EXPECT_EQ(headless::StandardOutput(), "");
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(headless::StandardOutput(), "\r\nValid colours 0..18\r\n");
  // Terminate has given the display back, so this text goes straight out.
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
  // Drops "kept" before Terminate could emit it, so the end below writes nothing.
  headless::Reset();
  EXPECT_EQ(EndCode([] { dos::Terminate(0); }), 0);
  EXPECT_EQ(headless::StandardOutput(), "");
}

}  // namespace
