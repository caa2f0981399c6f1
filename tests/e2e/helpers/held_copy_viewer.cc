// A viewer for the end-to-end tests of a signal in the middle of the swap: the real program, its
// terminal back end and bookview's document, with a hook on the swap file's transfers. With
// HELD_COPY=out the first chunk written to the swap file is held, with HELD_COPY=back the first
// chunk read back: the file "held" appears in the current folder, and the copy goes on once a
// signal has been caught (one that is not caught ends the program there).
#include <signal.h>

#include <cstdlib>
#include <fstream>
#include <string_view>

#include "app/startup.h"
#include "platform/pc/environment.h"
#include "platform/pc/file_handles.h"
#include "platform/pc/platform.h"

int main(int argc, char** argv) {
  dos::SetCommandLine(argc, argv);
  platform::Init(argc, argv);
  const char* way = std::getenv("HELD_COPY");
  const bool holdWrite = way != nullptr && std::string_view(way) == "out";
  const bool holdRead = way != nullptr && std::string_view(way) == "back";
  dos::afterEachHandleTransfer = [holdWrite, holdRead](bool wrote) {
    static bool held = false;
    if (held || (wrote ? !holdWrite : !holdRead)) return;
    held = true;
    std::ofstream("held") << "the copy waits for a signal\n";
    sigset_t none;
    sigemptyset(&none);
    sigsuspend(&none);
  };
  startup::RunViewer();
}
