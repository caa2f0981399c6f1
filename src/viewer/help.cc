// The help viewer: the help file in a full-screen framed window, each line's label up to its first
// colon highlighted, until a key is pressed.
#include "viewer/help.h"

#include <string>
#include <string_view>

#include "main/startup.h"
#include "platform/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "viewer/mainloop.h"
#include "viewer/status.h"

namespace viewer {

namespace {

constexpr int kColumns = 80;
constexpr int kTextColumn = 2;
constexpr std::size_t kMaxShown = kColumns - 2;  // columns 2 to 79: never over the right frame
constexpr int kFirstTextRow = 3;
constexpr int kRowsAroundText = 4;  // the frame's rows and the blank row inside each
constexpr uint8_t kHighlightFg = 14;
constexpr screen::FrameStyle kSingleFrame = 1;
constexpr std::string_view kTitle = " Help ";
constexpr std::string_view kPressAnyKey = " Press any key ";
constexpr std::string_view kCannotFind = "Cannot find HELP.DOC";

struct Colours {
  uint8_t fg, bg;
};

// The colours of the information pop-up.
Colours WindowColours() { return screen::IsColourDisplay() ? Colours{15, 1} : Colours{7, 0}; }

// One help line on its row: the label up to the first colon in the highlight, the rest in the
// window's colour, both cut at column 79.
void DrawHelpLine(std::string_view line, int row, Colours c) {
  const std::size_t colon = line.find(':');
  const std::string_view shown = line.substr(0, kMaxShown);
  const std::string_view label = shown.substr(0, colon == std::string_view::npos ? 0 : colon + 1);
  screen::WriteText(kTextColumn, row, screen::MakeAttr(kHighlightFg, c.bg), label);
  screen::WriteText(kTextColumn + static_cast<int>(label.size()), row, screen::MakeAttr(c.fg, c.bg), shown.substr(label.size()));
}

// Reads and shows the first R - 4 lines of the file; a read error ends the lines where it happens.
void DrawHelpLines(dos::TextFile* file, Colours c) {
  const int maxLines = startup::screenRows - kRowsAroundText;
  std::string line;
  int ioResult = 0;
  for (int n = 0; n < maxLines && !dos::AtEnd(file) && dos::ReadLine(file, line, ioResult); ++n) {
    DrawHelpLine(line, kFirstTextRow + n, c);
  }
}

// The whole help screen from the file as it is now; false when the file cannot be opened, and
// then nothing is drawn.
bool DrawHelpScreen() {
  int ioResult = 0;
  dos::TextFile* file = dos::OpenRead(startup::helpPath, ioResult);
  if (file == nullptr) return false;
  const Colours c = WindowColours();
  const int rows = startup::screenRows;
  popups::FillRect(1, 1, kColumns, rows, c.fg, c.bg, ' ');
  screen::DrawFrame(1, 1, kColumns, rows, c.fg, c.bg, kSingleFrame);
  screen::WriteCentred(1, kColumns, 1, kHighlightFg, c.bg, kTitle);
  DrawHelpLines(file, c);
  dos::Close(file);
  screen::WriteCentred(1, kColumns, rows, kHighlightFg, c.bg, kPressAnyKey);
  return true;
}

// After a change of the screen's size: the help screen again, or the page when the file is gone.
void RedrawHelp() {
  if (!DrawHelpScreen()) RedrawView();
}

}  // namespace

void ShowHelp() {
  if (!startup::helpFound || !DrawHelpScreen()) {
    ShowMessage(kCannotFind);
    return;
  }
  startup::WhileRedrawing(RedrawHelp, input::ReadKeyCode);
  RedrawView();
}

}  // namespace viewer
