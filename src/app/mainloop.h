// The main key loop and every command that moves the view.
#pragma once

namespace mainloop {

// Reads and carries out keys until Q; the quit question may end the program instead.
void MainLoop();

}  // namespace mainloop
