// Stands in for the viewer's program starter in the end-to-end tests: runs one program through the
// platform's services the way the viewer does.
//   exec_driver NAME [ARGUMENTS]
// looks NAME up along PATH, clears the screen and writes "Executing NAME", runs the program with
// the vectors restored, writes "Result N  Press a key" on the bottom row and waits for a key; then
// takes the display back, writes "Viewer again" on a blue screen and ends at the next key.
#include <string>

#include "platform/bios.h"
#include "platform/dos.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  platform::Init(argc, argv);
  const std::string name = dos::ParamStr(1);
  std::string path = dos::ProgramSearch(name, dos::GetEnv("PATH"));
  if (path.empty()) path = name;
  dos::SetTextAttr(0x07);
  dos::ClearScreen();
  dos::Write("Executing " + name + "\r\n");
  dos::RestoreVectors();
  const int result = dos::Execute(path, dos::ParamStr(2));
  dos::TakeVectors();
  bios::SetCursorType(0x20, 0);
  dos::SetTextAttr(0x0E);
  dos::GotoXY(1, bios::ScreenRows());
  dos::Write("Result " + std::to_string(result) + "  Press a key");
  dos::ReadKey();
  dos::ReclaimDisplay();
  dos::SetTextAttr(0x1F);
  dos::ClearScreen();
  dos::Write("Viewer again");
  dos::ReadKey();
  dos::Terminate(0);
}
