// Standard output around the held display, the chain of exit procedures, and the end of the program.
#include "platform/program_end.h"

#include "platform/backend.h"
#include "platform/display.h"
#include "platform/dos.h"
#include "platform/host.h"

namespace dos {

std::string keptStandardOutput;

namespace {

namespace backend = platform::backend;
namespace display = platform::display;

ExitProc exitChainHead = nullptr;

void Emit(std::string_view text) { backend::StandardOutput(text.data(), static_cast<int>(text.size())); }

// Each procedure is taken off the head before it runs, so one that ends the program itself (through
// Terminate) does not run again.
void RunExitProcedures() {
  while (exitChainHead != nullptr) {
    const ExitProc procedure = exitChainHead;
    exitChainHead = nullptr;
    procedure();
  }
}

}  // namespace

void InitProgramEnd() {
  keptStandardOutput.clear();
  exitChainHead = nullptr;
}

ExitProc ExitProcedure() { return exitChainHead; }
void SetExitProcedure(ExitProc procedure) { exitChainHead = procedure; }

// Text written while the display is held would vanish with the viewer's screen, so it waits.
void WriteStandardOutput(std::string_view text) {
  if (display::held) {
    keptStandardOutput += text;
  } else {
    Emit(text);
  }
}

void Terminate(int exitCode) {
  RunExitProcedures();
  display::GiveBack();
  Emit(keptStandardOutput);
  keptStandardOutput.clear();
  platform::host::Exit(exitCode);
}

}  // namespace dos
