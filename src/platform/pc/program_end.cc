// Standard output around the held display, the document's text on it, the chain of exit procedures,
// and the end of the program.
#include "platform/pc/program_end.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <utility>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"

namespace dos {

std::string keptStandardOutput;

namespace {

constexpr int kTextFailureExitCode = 1;

namespace backend = platform::backend;
namespace display = platform::display;

ExitProc exitChainHead = nullptr;

struct ExitUndo {
  UndoProc undo = nullptr;  // null: a free entry
  void* what = nullptr;
  uint64_t made = 0;        // the order of registration
};
std::array<ExitUndo, kMaxExitUndos> exitUndos{};
uint64_t undosMade = 0;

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

// The last made first; each entry is freed before it runs, so that one that ends the program
// itself runs once.
void RunExitUndos() {
  for (;;) {
    const auto last = std::ranges::max_element(exitUndos, {}, &ExitUndo::made);
    if (last->undo == nullptr) return;
    const ExitUndo taken = std::exchange(*last, ExitUndo{});
    taken.undo(taken.what);
  }
}

}  // namespace

void InitProgramEnd() {
  keptStandardOutput.clear();
  exitChainHead = nullptr;
  exitUndos.fill(ExitUndo{});
}

int AddExitUndo(UndoProc undo, void* what) {
  const auto free = std::ranges::find(exitUndos, nullptr, &ExitUndo::undo);
  if (free == exitUndos.end()) return kNoExitUndo;
  *free = ExitUndo{undo, what, ++undosMade};
  return static_cast<int>(free - exitUndos.begin());
}

void DropExitUndo(int entry) {
  if (entry >= 0 && entry < kMaxExitUndos) exitUndos[static_cast<std::size_t>(entry)] = ExitUndo{};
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

std::string_view TextGlyph(uint8_t code) { return backend::TextGlyph(code); }

void WriteText(std::string_view text) {
  const int error = backend::WriteText(text);
  if (error == 0) return;
  if (error != EPIPE) std::fprintf(stderr, "%s: standard output: %s\n", ProgramName().c_str(), std::strerror(error));
  Terminate(error == EPIPE ? 0 : kTextFailureExitCode);
}

// No signal acts from here on: the exit procedures, the undos, the reset of the terminal and the
// kept output all run to their end, and a signal that came meanwhile dies with the process.
void Terminate(int exitCode) {
  platform::host::HoldSignals();
  RunExitProcedures();
  RunExitUndos();
  display::GiveBack();
  Emit(keptStandardOutput);
  keptStandardOutput.clear();
  platform::host::Exit(exitCode);
}

}  // namespace dos
