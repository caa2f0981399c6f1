// The main body of each program: the questions of the command line, the platform, then the
// viewer or the document's text, which end the program themselves; the help slot is the help
// viewer's. A runtime whose package slot the packer has not filled holds no document and says so;
// one whose package is damaged says so too, before the terminal is touched.
#include <cstdio>

#include "app/package_slot.h"
#include "app/startup.h"
#include "app/usage.h"
#include "commands/help.h"
#include "document/package.h"
#include "platform/pc/environment.h"
#include "platform/pc/platform.h"

namespace {

constexpr int kNoDocumentExitCode = 1;
constexpr int kDamagedPackageExitCode = 1;

}  // namespace

int main(int argc, char** argv) {
  const char* name = argc > 0 ? argv[0] : "viewer-runtime";
  if (!package_slot::Filled()) {
    std::fprintf(stderr, "%s: this program holds no document; write a viewer with: docpack --viewer PROGRAM SOURCE\n",
                 name);
    return kNoDocumentExitCode;
  }
  const std::string_view fault = document::HeaderFault(document::builtInPackage.header);
  if (!fault.empty()) {
    std::fprintf(stderr, "%s: the document in this program is damaged: %.*s\n", name, int(fault.size()), fault.data());
    return kDamagedPackageExitCode;
  }
  help::builtInHelp = &package_slot::Help();
  // --help and --version are answered before the platform takes the terminal, so that they work
  // without one.
  dos::SetCommandLine(argc, argv);
  usage::AnswerCommandLineQuestion();
  // The text goes out without the terminal ever being touched.
  if (usage::TextWanted()) {
    platform::Init(argc, argv, platform::Display::kLeft);
    usage::WriteText();
  }
  platform::Init(argc, argv);
  startup::RunViewer();
}
