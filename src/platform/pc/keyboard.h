// State of the console input: the key taken from the queue but not yet read, and the second half
// of an extended key.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/keys.h"
#include "platform/pc/dos.h"

namespace dos {

extern std::optional<keys::PcKey> lookahead;  // taken by KeyAvailable, handed out by ReadKey
extern std::optional<uint8_t> pendingScan;    // the scan code that follows a 0 from ReadKey
extern Cell clickedCell;                      // ClickedCell()

void InitKeyboard();  // nothing held, no click, the key queue and the decoder cleared

// For a wait of the platform's own (a printer that takes no bytes, a spooler that has not ended),
// looked at between its short sleeps: hands the screen to the display when due (as KeyAvailable
// does) and takes in what has arrived without waiting, so that an end
// asked for (a signal, Ctrl-C) ends the program now, and tells whether an Esc is among the keys
// waiting, which stay waiting in their order for the program to read; with `take`, the first Esc
// is taken out of them, as meant for the wait alone.
bool EscDuringWait(bool take);

}  // namespace dos
