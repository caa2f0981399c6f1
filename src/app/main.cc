// The main body of each program: the questions of the command line, the platform, then the
// viewer, which ends the program itself.
#include "app/startup.h"
#include "app/usage.h"
#include "platform/environment.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  // --help and --version are answered before the platform takes the terminal, so that they work
  // without one.
  dos::SetCommandLine(argc, argv);
  usage::AnswerCommandLineQuestion();
  platform::Init(argc, argv);
  startup::RunViewer();
}
