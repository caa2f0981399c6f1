// Console input over the key queue, the idle call and the pause; each hands the screen to the
// display before the program waits.
#include "platform/pc/keyboard.h"

#include <algorithm>
#include <vector>

#include "platform/backend.h"
#include "platform/pc/bios.h"
#include "platform/pc/display.h"
#include "platform/pc/dos.h"

namespace dos {

std::optional<keys::PcKey> lookahead;
std::optional<uint8_t> pendingScan;
Cell clickedCell;

namespace {

namespace backend = platform::backend;
namespace display = platform::display;

constexpr int kWaitForever = -1;
constexpr uint8_t kEsc = 0x1B;
constexpr int kPauseSliceMs = 50;

// Moves the next queued key into `lookahead`; false when the queue is empty.
bool TakeQueuedKey() {
  keys::PcKey key;
  if (!keys::Pop(key)) return false;
  if (key.ch == keys::kCtrlBreakChar) Terminate(kBreakExitCode);
  lookahead = key;
  return true;
}

bool KeyHeld() { return lookahead.has_value() || pendingScan.has_value(); }

// Takes in what has arrived without waiting; a resized terminal runs the mode-change handler.
void TakeInput() {
  backend::Poll(0);
  bios::NoticeModeChange();
}

// Shows the screen and sleeps until input arrives.
void WaitForInput() {
  display::Present();
  backend::Poll(kWaitForever);
  bios::NoticeModeChange();
}

}  // namespace

void InitKeyboard() {
  lookahead.reset();
  pendingScan.reset();
  clickedCell = Cell{};
  keys::Clear();
  keys::ResetDecoder();
}

// The screen is shown as KeyAvailable shows it, so that what was drawn before the wait is seen.
// Every queued key is taken and put back in order; a Ctrl-Break among them ends the program.
bool EscDuringWait(bool take) {
  display::PresentIfDue();
  backend::Poll(0);
  bool esc = lookahead.has_value() && lookahead->ch == kEsc;
  if (esc && take) lookahead.reset();
  std::vector<keys::PcKey> queued;
  keys::PcKey key;
  while (keys::Pop(key)) {
    if (key.ch == keys::kCtrlBreakChar) Terminate(kBreakExitCode);
    const bool firstEsc = !esc && key.ch == kEsc;
    esc = esc || firstEsc;
    if (!(firstEsc && take)) queued.push_back(key);
  }
  for (const keys::PcKey& k : queued) keys::Push(k);
  return esc;
}

bool KeyAvailable() {
  if (KeyHeld()) return true;
  display::PresentIfDue();
  backend::Poll(0);
  return TakeQueuedKey();
}

uint8_t ReadKey() {
  if (pendingScan) {
    const uint8_t scan = *pendingScan;
    pendingScan.reset();
    return scan;
  }
  if (lookahead) {
    // A key taken by KeyAvailable may have come with a resize that its poll took in: the handler
    // runs before the key is handed out, so that no command runs on the old row count.
    bios::NoticeModeChange();
  } else {
    TakeInput();
    while (!TakeQueuedKey()) WaitForInput();
  }
  const keys::PcKey key = *lookahead;
  lookahead.reset();
  if (key.ch != 0) return key.ch;
  pendingScan = key.scan;
  if (key.scan == keys::kClick) clickedCell = {key.column, key.row};
  return 0;
}

Cell ClickedCell() { return clickedCell; }

// Waits for input when no key is waiting, so that a loop of Idle and KeyAvailable sleeps instead
// of spinning.
void Idle() {
  TakeInput();
  if (!KeyHeld() && keys::Empty()) WaitForInput();
}

// Sleeps in short slices and takes in what arrived after each, so that an end asked for (a signal,
// Ctrl-C) ends the program within a slice; keys typed meanwhile wait in the queue.
void Pause(int milliseconds) {
  display::Present();
  for (int left = std::max(milliseconds, 0); left > 0; left -= kPauseSliceMs) {
    backend::PauseMs(std::min(left, kPauseSliceMs));
    backend::Poll(0);
  }
}

}  // namespace dos
