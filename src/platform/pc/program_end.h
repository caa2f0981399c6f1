// State of the program's end: standard output kept while the display is held, and the exit chain.
#pragma once

#include <string>

namespace dos {

extern std::string keptStandardOutput;  // written once Terminate has given the display back

void InitProgramEnd();  // nothing kept, no exit procedure, nothing to undo

// What the platform made on the way that must not outlive the program, such as a temporary file:
// Terminate undoes every entry still registered, after the exit procedures, the last made first.
// The table has room for kMaxExitUndos entries and takes nothing from any heap, so that an end by
// heap exhaustion undoes them too.
using UndoProc = void (*)(void* what);
inline constexpr int kMaxExitUndos = 8;
inline constexpr int kNoExitUndo = -1;
// Registers the undo of `what`; its entry, or kNoExitUndo when the table is full.
int AddExitUndo(UndoProc undo, void* what);
void DropExitUndo(int entry);  // once it is undone or kept on purpose; kNoExitUndo is ignored

}  // namespace dos
