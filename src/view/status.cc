// The status rows around the text window, bottom-row messages, and small writing services.
#include "view/status.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <string>

#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/screen.h"
#include "view/schemes.h"
#include "view/shown_lines.h"
#include "view/view_state.h"
#include "view/window.h"

namespace status {

namespace {

constexpr int kColumns = bios::kColumns;
bool helpHint = false;

constexpr std::string_view kHelpHint = " F1, ";
constexpr std::string_view kMenuHint = "<M>enu, ";
constexpr std::string_view kInfoHint = "<I>nfo ";
constexpr std::string_view kHintsWithoutSections = " <H>elp, <I>nfo ";
constexpr std::string_view kLineLabel = " L: ";
constexpr std::string_view kArrows = "\x18/\x19, ";
constexpr std::string_view kMovementHints = "PgUp/Dn,Hm,End, <F>ind, <R>epeat, ";
constexpr std::string_view kQuitHint = " <Q>uit ";
constexpr std::string_view kSectionMark = "\x15-";
constexpr std::string_view kMessageEnding = ".  Press any key.  ";

// The print part of the bottom row by printPermission, padded to kPrintPartWidth.
constexpr std::array<std::string_view, 3> kPrintHints{"", "<P>rint, ", "<P>rint, <T>o file,"};
constexpr std::size_t kPrintPartWidth = 19;
constexpr int kPositionBlanks = 10;
constexpr int kPositionColumn = 4;

// A note stands behind the position; it goes at the second ShowPosition after it, that of the next
// key.
constexpr int kNoteColumn = kPositionColumn + kPositionBlanks + 1;
int noteShowings = 0;

constexpr int kNameAreaEndWithHelp = 60;
constexpr int kNameAreaEndWithoutHelp = 65;

std::string_view TrimmedRight(std::string_view text) {
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  return text;
}

std::string TopRowHints() {
  if (document::SectionCount() == 0) return std::string(kHintsWithoutSections);
  std::string hints = helpHint ? std::string(kHelpHint) : std::string();
  return hints.append(kMenuHint).append(kInfoHint);
}

std::string PrintPart() {
  const uint8_t permission = document::PrintPermission();
  std::string part(permission < kPrintHints.size() ? kPrintHints[permission] : "");
  part.resize(kPrintPartWidth, ' ');
  return part;
}

void DrawTopRow() {
  const std::string hints = TopRowHints();
  std::string row(document::HeaderString(document::offset::title));
  row.resize(kColumns - hints.size(), ' ');
  row += hints;
  screen::WriteText(1, 1, schemes::state.scheme.statusBar, row);
}

void DrawBottomRow() {
  std::string row(kLineLabel);
  row.append(kPositionBlanks, ' ').append(kArrows).append(kMovementHints).append(PrintPart()).append(kQuitHint);
  screen::WriteCentred(1, kColumns, window::BottomRow(), schemes::state.scheme.statusBar, row);
}

// Percentage of the document up to the given line, rounded half away from zero. An empty
// document counts as read to its end.
int PercentRead(int last) {
  const int count = document::LineCount();
  if (count == 0) return 100;
  return (last * 200 + count) / (2 * count);
}

// The section whose name the top row shows for the current topLine.
int SectionOnTop() {
  const int count = document::SectionCount();
  for (int k = 1; k < count; ++k) {
    if (document::SectionStart(k + 1) > view_state::view.topLine) return k;
  }
  return count;
}

// Under a filter the bottom row tells the filter in place of the position and the hints.
void ShowFilterPosition() {
  std::string row = shown_lines::state.positionText;
  row.resize(kColumns, ' ');
  screen::WriteText(1, window::BottomRow(), schemes::state.scheme.statusBar, row);
}

void BlankTopRow(int first, int last) {
  if (last < first) return;
  screen::WriteText(first, 1, schemes::state.scheme.statusBar, std::string(last - first + 1, ' '));
}

}  // namespace

void InitStatus() {
  helpHint = false;
  noteShowings = 0;
}

void ShowHelpHint(bool shown) { helpHint = shown; }

void DrawStatusLine() {
  noteShowings = 0;
  DrawTopRow();
  DrawBottomRow();
  ShowPosition();
}

void ShowPosition() {
  if (noteShowings > 0 && --noteShowings == 0) DrawBottomRow();
  if (shown_lines::state.filtered) {
    ShowFilterPosition();
  } else {
    const int last = view_state::LastVisibleLine();
    std::array<char, 32> digits{};
    std::snprintf(digits.data(), digits.size(), "%5d%4d%%", last, PercentRead(last));
    screen::WriteText(kPositionColumn, window::BottomRow(), schemes::state.scheme.statusBar, digits.data());
  }
  if (document::SectionCount() > 0) ShowSectionName(SectionOnTop());
}

void ShowSectionName(int k) {
  const std::string_view name = TrimmedRight(document::SectionTitle(k));
  const int n = static_cast<int>(name.size());
  const int t = static_cast<int>(document::HeaderString(document::offset::title).size());
  const int areaEnd = helpHint ? kNameAreaEndWithHelp : kNameAreaEndWithoutHelp;
  const int areaStart = (t >= 10 && n + t + 3 >= areaEnd - 1) ? t + 2 : t + 3;
  const int pos = areaStart + (areaEnd - areaStart) / 2 - n / 2;
  BlankTopRow(t + 1, pos - 1);
  BlankTopRow(pos + n, areaEnd - 1);
  std::string text(kSectionMark);
  text += name;
  screen::WriteCentred(areaStart, areaEnd, 1, schemes::state.scheme.statusBar, text);
}

void ShowNote(std::string_view text) {
  std::string row(text.substr(0, kColumns - kNoteColumn));
  row.resize(kColumns - kNoteColumn + 1, ' ');
  screen::WriteText(kNoteColumn, window::BottomRow(), schemes::state.messageAttr, row);
  noteShowings = 2;
}

void ShowMessage(std::string_view text) {
  std::string row = "  ";
  row.append(text.substr(0, kColumns)).append(kMessageEnding);
  row.resize(std::min<std::size_t>(row.size(), kColumns));
  screen::WriteText(1, window::BottomRow(), schemes::state.messageAttr, row);
  input::ReadKeyCode();
  DrawStatusLine();
}

void WriteAtCursor(std::string_view text) {
  const int col = dos::WhereX();
  const int row = dos::WhereY();
  screen::WriteText(col, row, dos::TextAttr(), text);
  dos::GotoXY(col + static_cast<int>(text.size()), row);
}

void ResetConsoleAttr() { dos::SetTextAttr(schemes::state.scheme.text); }

}  // namespace status
