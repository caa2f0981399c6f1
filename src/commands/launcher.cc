// The program launcher: the program lines in the text window, a highlight bar over them, and the
// chosen line handed to the program starter.
#include "commands/launcher.h"

#include <string>

#include "commands/starter.h"
#include "document/decode.h"
#include "document/format.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/resize.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace launcher {

namespace {

constexpr std::string_view kHint =
    " Select program to execute with arrow keys, Press Enter or X to execute, or Esc ";
static_assert(kHint.size() == bios::kColumns);
constexpr screen::Attr kHintColour = 0x4E, kHintMono = 0x70;
constexpr screen::Attr kBarColour = 0x30, kBarMono = 0x70;
constexpr uint8_t kEnter = input::kEnter, kEsc = input::kEsc;
constexpr std::string_view kTurnedOff = "Programs are turned off in safe mode";

// The lines of the text window when X was pressed, and the highlighted one.
struct Menu {
  int first;
  int last;
  int highlighted;
};
Menu menu{};

bool Colour() { return screen::IsColourDisplay(); }

int RowOf(int n) { return n - menu.first + 2; }

decode::PlainLine PlainText(int n) {
  decode::PlainLine plain;
  decode::DecodePlainLine(n, true, plain);
  return plain;
}

int CountProgramLines() {
  uint8_t count = 0;
  for (int n = menu.first; n <= menu.last; ++n) count = static_cast<uint8_t>(count + (IsProgramLine(n) ? 1 : 0));
  return count;
}

void DrawHint() { screen::WriteText(1, window::BottomRow(), Colour() ? kHintColour : kHintMono, kHint); }

// The whole row of the highlighted line in the bar's attribute, each cell keeping its character.
void DrawBar() {
  const int row = RowOf(menu.highlighted);
  if (row >= window::BottomRow()) return;
  for (int col = 1; col <= bios::kColumns; ++col) {
    const auto ch = static_cast<char>(popups::CharAt(col, row));
    screen::WriteText(col, row, Colour() ? kBarColour : kBarMono, std::string_view(&ch, 1));
  }
}

void RedrawMenu() {
  page::RedrawView();
  DrawHint();
  DrawBar();
}

int StepForward(int n) { return n >= menu.last ? menu.first : n + 1; }
int StepBackward(int n) { return n <= menu.first ? menu.last : n - 1; }

// The bar to line n; the line it leaves gets its own colours.
void Highlight(int n) {
  if (menu.highlighted >= menu.first) page::DrawLine(menu.highlighted, RowOf(menu.highlighted));
  menu.highlighted = n;
  DrawBar();
}

// The bar to the next program line in the direction.
void Move(int (*step)(int)) {
  int n = menu.highlighted;
  do {
    n = step(n);
  } while (!IsProgramLine(n));
  Highlight(n);
}

// A click on a program line of the window: true on the highlighted one, which it chooses; on
// another the bar goes there.
bool ClickChooses() {
  const dos::Cell cell = dos::ClickedCell();
  const int n = menu.first + cell.row - RowOf(menu.first);
  if (cell.row < RowOf(menu.first) || n > menu.last || !IsProgramLine(n)) return false;
  if (n == menu.highlighted) return true;
  Highlight(n);
  return false;
}

bool EndsMenu(uint8_t key) { return key == kEnter || key == kEsc || key == 'X'; }

// Arrows move the bar until Enter, Esc or X; true when the reader chose the highlighted line.
bool Choose() {
  for (;;) {
    const uint8_t key = input::ReadUpperKey();
    const bool extended = input::state.extendedKey;
    if (extended && (key == input::kUp || key == input::kLeft)) Move(StepBackward);
    if (extended && (key == input::kDown || key == input::kRight)) Move(StepForward);
    if (extended && key == input::kClick && ClickChooses()) return true;
    if (EndsMenu(key)) return !extended && key != kEsc;
  }
}

// The bar starts on line n.
bool PickWithBar(int n) {
  DrawHint();
  menu.highlighted = menu.first - 1;
  Highlight(n);
  return resize::WhileRedrawing(RedrawMenu, Choose);
}

void TakeTheWindow() {
  menu.first = view_state::view.topLine;
  menu.last = menu.first + view_state::PageStep();
}

void RedrawTheView() {
  status::DrawStatusLine();
  page::DrawPage();
}

int FirstProgramLine() {
  int n = menu.first;
  while (!IsProgramLine(n)) ++n;
  return n;
}

void Run(int n) { starter::RunProgram(PlainText(n).text()); }

}  // namespace

bool IsProgramLine(int n) {
  const decode::PlainLine plain = PlainText(n);
  return !plain.cellLine && plain.text().starts_with(document::kProgramTag);
}

void LauncherMenu() {
  TakeTheWindow();
  const int count = CountProgramLines();
  if (count > 0 && dos::SafeMode()) {
    status::ShowMessage(kTurnedOff);
  } else if (count == 1) {
    Run(FirstProgramLine());
  } else if (count > 1 && PickWithBar(FirstProgramLine())) {
    Run(menu.highlighted);
  }
  RedrawTheView();
}

void LauncherMenuAt(int n) {
  TakeTheWindow();
  if (dos::SafeMode()) {
    status::ShowMessage(kTurnedOff);
  } else if (PickWithBar(n)) {
    Run(menu.highlighted);
  }
  RedrawTheView();
}

}  // namespace launcher
