// The key C: the block or the screen's lines as text, sent to the terminal's clipboard.
#include "commands/clipboard.h"

#include <string>
#include <vector>

#include "commands/dump.h"
#include "platform/pc/dos.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace clipboard {

namespace {

constexpr std::string_view kTurnedOff = "Copying to the clipboard is off (VIEWER_CLIPBOARD=off)";
constexpr std::string_view kNothing = "No line to copy";
constexpr std::string_view kSent = " sent to the terminal's clipboard";
constexpr std::string_view kCut = " sent: the most that one copy carries";

// Lines first to last.
struct Run {
  int first;
  int last;
};

// The block's lines, or the screen's: in one run, or under a filter each line it shows.
std::vector<Run> LinesToCopy() {
  const view_state::ViewState& view = view_state::view;
  if (view.blockOn) return {{view.blockFirst, view.blockLast}};
  if (!shown_lines::state.filtered) return {{view.topLine, view_state::LastVisibleLine()}};
  std::vector<Run> runs;
  for (int row = 2; row < window::BottomRow(); ++row) {
    if (const int n = shown_lines::LineOnRow(row)) runs.push_back({n, n});
  }
  return runs;
}

// Once a line has not fitted, none after it goes either: the text ends at a line's end.
dump::Utf8Lines Text(const std::vector<Run>& runs) {
  dump::Utf8Lines all;
  for (const Run& run : runs) {
    const std::size_t room = all.linesLeftOut == 0 ? dos::kClipboardTextLimit - all.text.size() : 0;
    const dump::Utf8Lines part = dump::LinesInUtf8(run.first, run.last, room);
    all.text += part.text;
    all.lines += part.lines;
    all.linesLeftOut += part.linesLeftOut;
  }
  return all;
}

std::string Lines(int count) { return std::to_string(count) + (count == 1 ? " line" : " lines"); }

}  // namespace

void CopyToClipboard() {
  if (!dos::ClipboardOn()) return status::ShowNote(kTurnedOff);
  const dump::Utf8Lines copied = Text(LinesToCopy());
  if (copied.lines == 0) return status::ShowNote(kNothing);
  dos::SendToClipboard(copied.text);
  if (copied.linesLeftOut == 0) return status::ShowNote(Lines(copied.lines) + std::string(kSent));
  status::ShowNote(std::to_string(copied.lines) + " of " + Lines(copied.lines + copied.linesLeftOut) + std::string(kCut));
}

}  // namespace clipboard
