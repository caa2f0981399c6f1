// The main body of each program: the platform, then the viewer, which ends the program itself. A
// runtime whose package slot the packer has not filled holds no document and says so.
#include <cstdio>

#include "app/package_slot.h"
#include "app/startup.h"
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
  platform::Init(argc, argv);
  startup::RunViewer();
}
