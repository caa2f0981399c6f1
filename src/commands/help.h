// The help viewer: the help file in a full-screen window.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "document/format.h"

namespace help {

// The program's help slot, which the packer fills with a help text in a viewer that it writes: the
// main body points it at the running program's own (app/package_slot.h). None (null) until then,
// and in the tests until one points it at a slot of its own.
extern const document::HelpSlot* builtInHelp;
// The help text written into the program; none when it has no slot or an empty one.
std::optional<std::string_view> WrittenText();

void InitHelp();  // no help file found yet
// Looks for the help file in the current directory, along PATH and then in FarFolders, and keeps
// its full path. Only a regular file counts (a FIFO or a link to a device is passed over).
void FindHelpFile();
// The folders looked in after the current one and PATH, in order: the running program's own
// (dos::ProgramFolder), when it can be had, and the data folder as an install puts it beside that
// one; then the data folder where the build installs.
std::vector<std::string> FarFolders();
// A help file was found, or a help text is written into the program.
bool HelpFound();
const std::string& HelpPath();  // the full path of the file; empty when none was found

// Shows the help file, or where none was found (or it cannot be opened now) the text written into
// the program, until a key is pressed, then gives the screen back to the page. Of either, at most
// the lines that the window shows are read, each at most 255 characters with its line end
// ((R - 4) x 257 bytes, 5,397 on 25 rows), so that a huge or endless file costs nothing; the
// written text is read line by line as a file is.
void ShowHelp();

}  // namespace help
