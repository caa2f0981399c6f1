// The main body of each program: the questions of the command line, the platform, then the
// viewer, which ends the program itself. A runtime whose package slot the packer has not filled
// holds no document and says so.
#include <cstdio>

#include "app/package_slot.h"
#include "app/startup.h"
#include "app/usage.h"
#include "platform/environment.h"
#include "platform/platform.h"

namespace {

constexpr int kNoDocumentExitCode = 1;

}  // namespace

int main(int argc, char** argv) {
  if (!package_slot::Filled()) {
    std::fprintf(stderr, "%s: this program holds no document; write a viewer with: packer --viewer PROGRAM SOURCE\n",
                 argc > 0 ? argv[0] : "viewer-runtime");
    return kNoDocumentExitCode;
  }
  // --help and --version are answered before the platform takes the terminal, so that they work
  // without one.
  dos::SetCommandLine(argc, argv);
  usage::AnswerCommandLineQuestion();
  platform::Init(argc, argv);
  startup::RunViewer();
}
