// The help viewer: the help file, or the help text written into the program where no file was
// found, in a full-screen framed window, each line's label up to its first colon highlighted,
// until a key is pressed.
#include "commands/help.h"

#include <algorithm>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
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
constexpr char kEndOfFileMark = 0x1A;  // Ctrl-Z, which ends a text file as on DOS
constexpr std::string_view kLineEndOrEndOfFile = "\n\x1A";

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

// The most of a help text that the window's lines take at their longest, with their line ends: no
// more is read, so that a huge or endless file costs nothing.
uint64_t ReadLimit() {
  return static_cast<uint64_t>(std::max(window::Rows() - kRowsAroundText, 0)) * (dos::kMaxLineLength + 2);
}
static_assert(document::kHelpTextBytes >= (bios::kMaxRows - kRowsAroundText) * (kMaxShown + 2),
              "the help slot holds all the lines that the window shows on the tallest screen, as wide as it shows them");

// Gives the help text's next line; false at its end, or where a read fails.
using NextLine = std::function<bool(std::string& line)>;

// The whole help screen, with the first R - 4 lines of the text; a read error ends the lines where
// it happens.
void DrawHelpScreen(const NextLine& next) {
  const Colours c = popups::InfoColours();
  const int rows = window::Rows();
  popups::FillRect(1, 1, kColumns, rows, c.fg, c.bg, ' ');
  screen::DrawFrame(1, 1, kColumns, rows, c.fg, c.bg, screen::kSingleFrame);
  screen::WriteCentred(1, kColumns, 1, kHighlightFg, c.bg, kTitle);
  std::string line;
  for (int n = 0; n < rows - kRowsAroundText && next(line); ++n) DrawHelpLine(line, kFirstTextRow + n, c);
  screen::WriteCentred(1, kColumns, rows, kHighlightFg, c.bg, kPressAnyKey);
}

// The help screen from the file as it is now; false when the file cannot be opened, and then
// nothing is drawn.
bool DrawHelpFromFile() {
  int ioResult = 0;
  dos::TextFile* file = dos::OpenRead(helpPath, ioResult);
  if (file == nullptr) return false;
  dos::LimitRead(file, ReadLimit());
  DrawHelpScreen([&](std::string& line) { return !dos::AtEnd(file) && dos::ReadLine(file, line, ioResult); });
  dos::Close(file);
  return true;
}

// The next line of a written help text, taken as dos::ReadLine takes a file's: up to LF or CR LF,
// at most kMaxLineLength characters kept, a Ctrl-Z ending the text. False at its end.
bool TakeLine(std::string_view& left, std::string& line) {
  if (left.empty() || left.front() == kEndOfFileMark) return false;
  const std::size_t stop = std::min(left.find_first_of(kLineEndOrEndOfFile), left.size());
  std::string_view text = left.substr(0, stop);
  const bool endsLine = stop < left.size() && left[stop] == '\n';
  left.remove_prefix(endsLine ? stop + 1 : stop);
  if (endsLine && text.ends_with('\r')) text.remove_suffix(1);
  line.assign(text.substr(0, dos::kMaxLineLength));
  return true;
}

// The help screen from the text written into the program; false when there is none.
bool DrawHelpFromWrittenText() {
  const std::optional<std::string_view> text = WrittenText();
  if (!text) return false;
  std::string_view left = text->substr(0, ReadLimit());
  DrawHelpScreen([&](std::string& line) { return TakeLine(left, line); });
  return true;
}

// The help screen from the file found, else from the written text; false when neither can be had.
bool DrawHelp() { return (!helpPath.empty() && DrawHelpFromFile()) || DrawHelpFromWrittenText(); }

// After a change of the screen's size: the help screen again, or the page when the help is gone.
void RedrawHelp() {
  if (!DrawHelp()) page::RedrawView();
}

// The first folders the help file is looked for in: the current one, then those of PATH (none
// when it is empty, whose one empty entry would be the current folder again).
std::string NearbyFolders() {
  const std::string path = dos::GetEnv("PATH");
  return path.empty() ? std::string(".") : ".:" + path;
}

// All the folders, in order: the nearby ones, then the far ones.
std::string HelpFolders() {
  std::string folders = NearbyFolders();
  for (const std::string& folder : FarFolders()) folders += ":" + folder;
  return folders;
}

}  // namespace

const document::HelpSlot* builtInHelp = nullptr;

std::optional<std::string_view> WrittenText() {
  if (builtInHelp == nullptr || builtInHelp->marker != document::kFilledHelpSlotMarker ||
      builtInHelp->length > builtInHelp->text.size()) {
    return std::nullopt;
  }
  return std::string_view(builtInHelp->text.data(), builtInHelp->length);
}

void InitHelp() { helpPath.clear(); }

// The program's own folder, so that a program started by its path has help too, then the data
// folder where an install puts the help file, as seen from the program's folder (an install under
// any prefix), and as the build installs it.
std::vector<std::string> FarFolders() {
  std::vector<std::string> folders;
  const std::string programFolder = dos::ProgramFolder();
  if (!programFolder.empty()) {
    folders.push_back(programFolder);
    folders.push_back(dos::ExpandPath(programFolder + "/" + VIEWER_DATA_FROM_BIN));
  }
  folders.push_back(VIEWER_INSTALLED_DATA);
  return folders;
}

// The exact name in the first folders of the list is the whole search's answer too, found without
// asking where the program is. A path too long to keep counts as not found: cut, it would name
// another file.
void FindHelpFile() {
  std::string found = dos::FileSearchExactly(document::kHelpFileName, NearbyFolders());
  if (found.empty()) found = dos::FileSearch(document::kHelpFileName, HelpFolders());
  helpPath = found.empty() ? std::string() : dos::ExpandPath(found);
  if (helpPath.size() > kMaxHelpPath) helpPath.clear();
}

bool HelpFound() { return !helpPath.empty() || WrittenText().has_value(); }

const std::string& HelpPath() { return helpPath; }

void ShowHelp() {
  if (!DrawHelp()) {
    status::ShowMessage(kCannotFind);
    return;
  }
  resize::WhileRedrawing(RedrawHelp, input::ReadKeyCode);
  page::RedrawView();
}

}  // namespace help
