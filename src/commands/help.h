// The help viewer: the help file in a full-screen window.
#pragma once

#include <string>

namespace help {

void InitHelp();  // no help file found yet
// Looks for the help file in the current directory and along PATH, and keeps its full path.
void FindHelpFile();
bool HelpFound();
const std::string& HelpPath();  // the full path; empty when none was found

// Shows the help file until a key is pressed, then gives the screen back to the page.
void ShowHelp();

}  // namespace help
