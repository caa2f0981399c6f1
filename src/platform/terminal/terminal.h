// The terminal back end's two halves and what they share: the screen (terminal.cc, drawing through
// terminal_render) and the input with the process's signals (terminal_input.cc).
#pragma once

namespace platform::terminal {

// ---- The screen ----------------------------------------------------------------------------------
extern bool held;  // the viewer has the terminal: alternate screen, raw mode

// The terminal as it was before Open: normal screen, its own modes, cursor shown, alternate
// scroll mode and the mouse's reports off. Harmless when not held. The modes are left to the shell when another process
// group has the terminal (a process in the background that changed them would be stopped), and the
// screen as well when the terminal stops background writers (TOSTOP).
void GiveBack();
// Our process group is the terminal's foreground group (or the terminal cannot say).
bool InForeground();
// After GiveBack, or after the process was stopped and continued: raw mode, the alternate screen,
// the size read again; everything is repainted at the next Present.
void TakeBack();
// Reads the terminal's size after a resize; everything is repainted at the next Present.
void FollowSize();
// Whether links go out as hyperlinks (OSC 8), which a terminal that does not know them ignores,
// unless the viewer is told (backend::ShowLinks): not on the Linux console (TERM=linux...), whose
// parser prints the address, nor on a type without colours (of the loaded description).
bool HyperlinksByDefault();
// The terminal is smaller than 80 columns by text_memory::kMinRows: it shows only a notice to enlarge it,
// and the viewer waits for it to grow.
bool TooSmall();
// The reader gave up on enlarging the terminal: the program ends with exit code 1 and the notice
// on standard error once the terminal is given back.
[[noreturn]] void LeaveTooSmall();

// ---- The input -----------------------------------------------------------------------------------
// Signal handlers, the wake-up pipe, and once the terminal's own key sequences for the decoder.
void StartInput();
// Stops (SIGTSTP) take their default action again while the terminal is given back.
void StopInput();
// The input's signal handlers installed (the dispositions that they replace kept the first time),
// or those dispositions put back.
void TakeSignals();
void RestoreSignals();

}  // namespace platform::terminal
