// The help viewer: the help file in a full-screen window.
#pragma once

#include <string>
#include <string_view>

namespace help {

inline constexpr std::string_view kHelpFileName = "HELP.DOC";

void InitHelp();  // no help file found yet
// Looks for the help file in the current directory, along PATH and then in the running program's
// folder (dos::ProgramFolder), and keeps its full path.
void FindHelpFile();
bool HelpFound();
const std::string& HelpPath();  // the full path; empty when none was found

// Shows the help file until a key is pressed, then gives the screen back to the page.
void ShowHelp();

}  // namespace help
