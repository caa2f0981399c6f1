// The main body of each program: the platform, then the viewer, which ends the program itself.
#include "app/startup.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::Init(argc, argv);
  startup::RunViewer();
}
