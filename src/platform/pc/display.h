// Hands the text memory of the current mode and the BIOS cursor to the display back end.
#pragma once

#include <array>
#include <cstdint>

#include "platform/backend.h"

namespace platform::display {

inline constexpr int kPresentIntervalMs = 200;  // at most this often from the poll of long work

extern bool held;              // the back end has the display: from Take until GiveBack
extern bool clipboardOn;       // dos::ClipboardOn(): on until platform::Init reads VIEWER_CLIPBOARD
// The scrolls of the shown text memory since the last Present, handed to the back end with it.
extern std::array<backend::Scroll, backend::kMaxScrolls> scrolls;
extern int scrollCount;

void Init();  // nothing presented yet, no scrolls noted, the clipboard on; leaves `held` as it is
void Take(int argc, char** argv);  // opens the back end
void GiveBack();                   // closes the back end; harmless when it is not held

// Notes that rows top..bottom (from 0) of the shown text memory moved by `lines` (up when
// positive), the freed rows blanked in `fill`. A scroll of the same rows the same way as the last
// one adds to it; beyond kMaxScrolls scrolls are not noted, and the back end finds what changed
// by itself.
void NoteScroll(int top, int bottom, int lines, uint8_t fill);

void NoteBell();

// The display lent to a program that the viewer runs, with the current frame (backend.h): Lend
// before it starts, TakeInputBack after it has ended, Reclaim when the viewer takes its screen
// again. The scrolls and a bell noted before the lending are dropped with it.
void Lend();
void TakeInputBack();
void Reclaim();

backend::Frame CurrentFrame();
void Present();       // while the display is held
void PresentIfDue();  // Present when kPresentIntervalMs have passed since the last one

}  // namespace platform::display
