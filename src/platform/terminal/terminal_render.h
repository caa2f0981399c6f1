// The text memory as the terminal shows it: the cells last presented, and the bytes that take the
// terminal from them to new ones: scrolls first, then only the cells that differ.
#pragma once

#include <array>
#include <cstdint>

#include "platform/backend.h"
#include "platform/terminal/terminal_style.h"
#include "platform/text_memory.h"

namespace platform::terminal::render {

enum class CursorShape { kUnknown, kHidden, kUnderline, kBlock };

extern std::array<uint8_t, text_memory::kTextMemoryBytes> shown;  // the cells on the terminal
extern std::array<bool, text_memory::kMaxRows> stale;             // rows whose cells on the terminal are not known
extern Palette palette;          // the colours the terminal offers
extern CursorShape cursorShape;  // as the terminal shows it
// The cells that attribute bit 7 makes blink are shown blinking: bit 7 means blinking in the last
// frame, and less than half of its cells have it set.
extern bool blinking;
// The frame's links are shown as hyperlinks (OSC 8), which the terminal lets the reader open.
extern bool hyperlinks;

void Init(Palette terminalPalette, bool showHyperlinks = false);  // nothing shown
// The next Present paints every row and sets the cursor's shape, as after a resize or a stop.
void Invalidate();
// The terminal counts as showing the frame's first `rows` rows, as after a Present of it, but the
// shape of its cursor is not known: after a program that the viewer ran, whose output is to stay.
void AssumeShown(const backend::Frame& frame, int rows);

// Puts into output::bytes what brings the terminal from the shown cells to the frame's first
// `rows` rows, the frame's scrolls applied first, and places the cursor.
void Present(const backend::Frame& frame, int rows);
void ShowCursor(CursorShape shape);

}  // namespace platform::terminal::render
