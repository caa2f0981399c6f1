// The help viewer: the help file in a full-screen framed window, each line's label up to its first
// colon highlighted, until a key is pressed.
#include "commands/help.h"

#include <algorithm>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/bios.h"
#include "platform/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/page.h"
#include "view/resize.h"
#include "view/status.h"
#include "view/window.h"

namespace help {

namespace {

constexpr int kColumns = bios::kColumns;
constexpr std::size_t kMaxHelpPath = 80;
constexpr int kTextColumn = 2;
constexpr std::size_t kMaxShown = kColumns - 2;  // columns 2 to 79: never over the right frame
constexpr int kFirstTextRow = 3;
constexpr int kRowsAroundText = 4;  // the frame's rows and the blank row inside each
constexpr uint8_t kHighlightFg = 14;
constexpr std::string_view kTitle = " Help ";
constexpr std::string_view kPressAnyKey = " Press any key ";
constexpr std::string_view kCannotFind = "Cannot find HELP.DOC";

using popups::Colours;

std::string helpPath;  // at most kMaxHelpPath characters; empty: no help file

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
// No more of the file is read than those lines at their longest with their line ends, so that a
// huge or endless file costs nothing.
void DrawHelpLines(dos::TextFile* file, Colours c) {
  const int maxLines = window::Rows() - kRowsAroundText;
  dos::LimitRead(file, static_cast<uint64_t>(std::max(maxLines, 0)) * (dos::kMaxLineLength + 2));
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
  dos::TextFile* file = dos::OpenRead(helpPath, ioResult);
  if (file == nullptr) return false;
  const Colours c = popups::InfoColours();
  const int rows = window::Rows();
  popups::FillRect(1, 1, kColumns, rows, c.fg, c.bg, ' ');
  screen::DrawFrame(1, 1, kColumns, rows, c.fg, c.bg, screen::kSingleFrame);
  screen::WriteCentred(1, kColumns, 1, kHighlightFg, c.bg, kTitle);
  DrawHelpLines(file, c);
  dos::Close(file);
  screen::WriteCentred(1, kColumns, rows, kHighlightFg, c.bg, kPressAnyKey);
  return true;
}

// After a change of the screen's size: the help screen again, or the page when the file is gone.
void RedrawHelp() {
  if (!DrawHelpScreen()) page::RedrawView();
}

// The first folders the help file is looked for in: the current one, then those of PATH.
std::string NearbyFolders() { return ".;" + dos::GetEnv("PATH"); }

// All the folders, in order: the nearby ones, then the running program's own, so that a program
// started by its path has help too, then the data folder where an install puts the help file, as
// seen from the program's folder (an install under any prefix), and as the build installs it.
std::string HelpFolders() {
  std::string folders = NearbyFolders();
  const std::string programFolder = dos::ProgramFolder();
  if (!programFolder.empty()) folders += ";" + programFolder + ";" + programFolder + "/" + VIEWER_DATA_FROM_BIN;
  return folders + ";" + VIEWER_INSTALLED_DATA;
}

}  // namespace

void InitHelp() { helpPath.clear(); }

// The exact name in the first folders of the list is the whole search's answer too, found without
// asking where the program is. A path too long to keep counts as not found: cut, it would name
// another file.
void FindHelpFile() {
  std::string found = dos::FileSearchExactly(kHelpFileName, NearbyFolders());
  if (found.empty()) found = dos::FileSearch(kHelpFileName, HelpFolders());
  helpPath = found.empty() ? std::string() : dos::ExpandPath(found);
  if (helpPath.size() > kMaxHelpPath) helpPath.clear();
}

bool HelpFound() { return !helpPath.empty(); }

const std::string& HelpPath() { return helpPath; }

void ShowHelp() {
  if (!HelpFound() || !DrawHelpScreen()) {
    status::ShowMessage(kCannotFind);
    return;
  }
  resize::WhileRedrawing(RedrawHelp, input::ReadKeyCode);
  page::RedrawView();
}

}  // namespace help
