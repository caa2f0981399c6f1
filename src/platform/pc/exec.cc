// Load and execute: a program run with the display lent to it and the system's vectors in force
// for its run alone.
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/host.h"
#include "platform/pc/child.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"

namespace dos {

// A bare name would be started from the current directory: whether that may be is the program
// search's to decide, so such a start finds nothing.
int Execute(std::string_view programPath, std::string_view arguments) {
  const std::string path(programPath);
  if (SafeMode()) return kAccessDenied;
  if (path.find('/') == std::string::npos) return kFileNotFound;
  std::vector<std::string> words = platform::child::Words(arguments);
  words.insert(words.begin(), path);
  platform::display::Lend();
  RestoreVectors();
  const int result = platform::host::RunProgram(path, words);
  TakeVectors();
  platform::display::TakeInputBack();
  return result;
}

void ReclaimDisplay() { platform::display::Reclaim(); }

void RestoreVectors() { platform::backend::RestoreSignals(); }
void TakeVectors() { platform::backend::TakeSignals(); }

}  // namespace dos
