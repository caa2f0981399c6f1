// Hands the text memory of the current mode and the BIOS cursor to the display back end.
#include "platform/pc/display.h"

#include "platform/host.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "platform/pc/link_marks.h"

namespace platform::display {

bool held = false;
bool clipboardOn = true;
std::array<backend::Scroll, backend::kMaxScrolls> scrolls{};
int scrollCount = 0;

namespace {

bool presented = false;      // Present has run since Init
uint64_t lastPresentMs = 0;  // host clock at the last Present
bool bellPending = false;    // a bell was written to the console since the last Present

constexpr int kMonoCellLines = 14;
constexpr int kColourCellLines = 8;

// A shape that covers more than half of the character cell shows as a block.
bool IsBlock(const bios::CursorState& cursor, bool mono) {
  const int lines = cursor.endLine - cursor.startLine + 1;
  return lines * 2 > (mono ? kMonoCellLines : kColourCellLines) || cursor.startLine > cursor.endLine;
}

// What was noted for the next Present, dropped when the back end is given the frame otherwise.
void ForgetNotes() {
  scrollCount = 0;
  bellPending = false;
}

}  // namespace

void Init() {
  clipboardOn = true;
  presented = false;
  lastPresentMs = 0;
  scrollCount = 0;
  bellPending = false;
  link_marks::Init();
}

void Take(int argc, char** argv) {
  backend::Open(argc, argv);
  held = true;
}

void GiveBack() {
  backend::Close();
  held = false;
}

void NoteScroll(int top, int bottom, int lines, uint8_t fill) {
  link_marks::FollowScroll(top, bottom, lines);
  backend::Scroll* last = scrollCount > 0 ? &scrolls[scrollCount - 1] : nullptr;
  if (last != nullptr && last->top == top && last->bottom == bottom && last->fill == fill &&
      (last->lines > 0) == (lines > 0)) {
    last->lines += lines;
  } else if (scrollCount < backend::kMaxScrolls) {
    scrolls[scrollCount++] = {top, bottom, lines, fill};
  }
}

void NoteBell() { bellPending = true; }

backend::Frame CurrentFrame() {
  const bool mono = bios::VideoMode() == bios::kMonoTextMode;
  const bios::CursorState cursor = bios::ReadCursor();
  const std::span<const backend::LinkMark> links = link_marks::Holding(bios::ShownTextMemory(), bios::ScreenRows());
  return {bios::ShownTextMemory(),
          bios::ScreenRows(),
          cursor.row,
          cursor.column,
          (cursor.startLine & bios::kCursorHidden) == 0,
          IsBlock(cursor, mono),
          bios::BrightBackgrounds(),
          mono,
          scrolls.data(),
          scrollCount,
          bellPending,
          links.data(),
          static_cast<int>(links.size())};
}

void Present() {
  if (!held) return;
  backend::Present(CurrentFrame());
  ForgetNotes();
  presented = true;
  lastPresentMs = host::NowMs();
}

void PresentIfDue() {
  if (!presented || host::NowMs() - lastPresentMs >= kPresentIntervalMs) Present();
}

void Lend() {
  if (!held) return;
  backend::LendDisplay(CurrentFrame());
  ForgetNotes();
}

void TakeInputBack() {
  if (!held) return;
  backend::TakeInputBack(CurrentFrame());
  ForgetNotes();
}

void Reclaim() {
  if (held) backend::ReclaimDisplay();
}

}  // namespace platform::display

namespace dos {

void RepaintScreen() { platform::backend::Repaint(); }

bool ClipboardOn() { return platform::display::clipboardOn; }

void SendToClipboard(std::string_view text) {
  if (ClipboardOn()) platform::backend::SendToClipboard(text);
}

}  // namespace dos
