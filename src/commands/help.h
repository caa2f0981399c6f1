// The help viewer: the help file in a full-screen window.
#pragma once

#include <string>
#include <string_view>

namespace help {

inline constexpr std::string_view kHelpFileName = "HELP.DOC";

void InitHelp();  // no help file found yet
// Looks for the help file in the current directory, along PATH and then in the running program's
// folder (dos::ProgramFolder), and keeps its full path. Only a regular file counts (a FIFO or a
// link to a device is passed over).
void FindHelpFile();
bool HelpFound();
const std::string& HelpPath();  // the full path; empty when none was found

// Shows the help file until a key is pressed, then gives the screen back to the page. Of the file,
// at most the lines that the window shows are read, each at most 255 characters with its line end
// ((R - 4) x 257 bytes, 5,397 on 25 rows), so that a huge or endless file costs nothing.
void ShowHelp();

}  // namespace help
