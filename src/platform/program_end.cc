// Standard output around the held display, and the end of the program.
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

void Emit(std::string_view text) { backend::StandardOutput(text.data(), static_cast<int>(text.size())); }

}  // namespace

void InitProgramEnd() { keptStandardOutput.clear(); }

// Text written while the display is held would vanish with the viewer's screen, so it waits.
void WriteStandardOutput(std::string_view text) {
  if (display::held) {
    keptStandardOutput += text;
  } else {
    Emit(text);
  }
}

void Terminate(int exitCode) {
  display::GiveBack();
  Emit(keptStandardOutput);
  keptStandardOutput.clear();
  platform::host::Exit(exitCode);
}

}  // namespace dos
