// The viewer's screen as a whole: its row count, and handing it to DOS and taking it back.
#include "view/window.h"

#include <cstdint>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"

namespace window {

namespace {

// Keeps the row count and the console's attribute while the screen passes between the viewer and
// DOS; KeepConsoleAttr has to run before the viewer changes the attribute, or ShutDown gives back
// the changed one.
constexpr uint8_t kLastTextMode = bios::kMonoTextMode;
constexpr uint8_t kColourTextMode = 3;
constexpr int kStartRows = 25;
constexpr uint8_t kStartConsoleAttr = 0x07;

int rows = kStartRows;
uint8_t savedConsoleAttr = kStartConsoleAttr;

}  // namespace

int Rows() { return rows; }

void InitWindow() {
  rows = kStartRows;
  savedConsoleAttr = kStartConsoleAttr;
}

void KeepConsoleAttr() { savedConsoleAttr = dos::TextAttr(); }

void ShutDown() {
  screen::SetBlinking(screen::state.displayClass);
  popups::CursorOn();
  dos::SetTextAttr(savedConsoleAttr);
  dos::ClearScreen();
}

void PrepareScreen() {
  dos::ReclaimDisplay();
  // A mode change can alter the row count and the display class, so it comes before both are
  // determined.
  if (screen::CurrentVideoMode() > kLastTextMode) bios::SetTextMode(kColourTextMode, false);
  ReadRows();
  screen::state.displayClass = screen::ComputeDisplayClass();
  screen::SetBrightBackground(screen::state.displayClass);
  popups::CursorOff();
}

// The console window starts at row 1, so its last row is also the count.
void ReadRows() { rows = dos::WindowLastRow(); }

}  // namespace window
