// The character attributes the terminal writes with, and the shortest change to others: one SGR
// sequence for all of them where the terminal's capabilities are ECMA-48's.
#pragma once

#include "platform/terminal/terminal_style.h"

namespace platform::terminal::pen {

extern CellStyle current;  // what the terminal writes and erases with, when `known`
extern bool known;

void Init();   // not known
void Reset();  // puts sgr0 in full (the character set with it): the terminal's own colours, no attributes
// Changes to the style; nothing when the terminal has it already. The style's `invisible` is no
// attribute of the terminal's: such cells are written as blanks.
void Set(const CellStyle& style);

}  // namespace platform::terminal::pen
