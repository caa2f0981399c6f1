// The information pop-up: the document's information lines centred in a framed window over the page.
#include "commands/info.h"

#include <algorithm>

#include "document/package.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/resize.h"
#include "view/status.h"

namespace info {

namespace {

constexpr int kLeft = 8, kTop = 6, kRight = 72, kBottom = 20;
constexpr int kLinesLeft = 10, kLinesRight = 70;
constexpr int kFirstLineRow = kTop + 2;
constexpr std::size_t kMaxInfoLineLength = document::kInfoLineSlot - 1;

// Set when the screen changed its size while the window was open: the cells it saved no longer
// match the page.
bool screenChanged = false;

std::string_view InfoLine(int i) {
  const std::string_view line = document::HeaderString(document::offset::infoLineBase + document::kInfoLineSlot * i);
  return line.substr(0, kMaxInfoLineLength);
}

void DrawInfoLines() {
  const popups::Colours c = popups::InfoColours();
  const int count = std::min<int>(document::HeaderByte(document::offset::infoLineCount), document::kMaxInfoLines);
  for (int i = 1; i <= count; ++i) screen::WriteCentred(kLinesLeft, kLinesRight, kFirstLineRow - 1 + i, c.fg, c.bg, InfoLine(i));
}

// After a change of the screen's size: the page and the window again, over the new screen.
void RedrawWithInfo() {
  screenChanged = true;
  page::RedrawView();
  const popups::Colours c = popups::InfoColours();
  screen::DrawPanel(kLeft, kTop, kRight, kBottom, c.fg, c.bg, screen::kSingleFrame);
  DrawInfoLines();
}

}  // namespace

void ShowInfo() {
  const popups::Colours c = popups::InfoColours();
  popups::OpenPopUp(kLeft, kTop, kRight, kBottom, c.fg, c.bg, screen::kSingleFrame);
  dos::SetTextAttr(screen::MakeAttr(c.fg, c.bg));
  DrawInfoLines();
  screenChanged = false;
  resize::WhileRedrawing(RedrawWithInfo, input::ReadKeyCode);
  popups::ClosePopUp();
  if (screenChanged) page::RedrawView();
  status::ResetConsoleAttr();
}

}  // namespace info
