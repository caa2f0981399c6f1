// The help viewer: the help file in a full-screen window.
#pragma once

namespace viewer {

// Shows the help file until a key is pressed, then gives the screen back to the page.
void ShowHelp();

}  // namespace viewer
