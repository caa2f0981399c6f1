// The program launcher menu over the program lines on screen.
#pragma once

namespace launcher {

// Offers the program lines of the page and runs the one the reader picks.
void LauncherMenu();

}  // namespace launcher
