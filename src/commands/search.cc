// Searching the document: the bottom-row prompt, the Global/Local question, the scan over the lines'
// plain text, and the hit shown near the middle of the window with its characters highlighted.
#include "commands/search.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "document/decode.h"
#include "document/package.h"
#include "platform/pc/bios.h"
#include "platform/pc/dos.h"
#include "toolkit/input.h"
#include "toolkit/popups.h"
#include "toolkit/screen.h"
#include "view/hit_columns.h"
#include "view/page.h"
#include "view/question.h"
#include "view/resize.h"
#include "view/schemes.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace search {

SearchState state;

namespace {

using input::kEnter;
using input::kEsc;

constexpr int kColumns = bios::kColumns;
constexpr std::size_t kMaxSearchText = 80;
constexpr std::string_view kFindPrompt = "Text to find: ";
constexpr std::string_view kScopeQuestion = " <G>lobal or <L>ocal search? ";
constexpr std::string_view kScopeAnswers = "\r\x1BGL";
constexpr std::string_view kSearching = " Searching (    ) ";
constexpr int kPercentColumn = 13;  // inside the brackets of kSearching
constexpr int kPollEvery = 80;      // lines between two looks at the keyboard
constexpr int kLinesAboveHit = 10;
constexpr uint8_t kMessageFg = 14, kMessageBg = 0;
constexpr int kUnsuccessfulPause = 1500;  // milliseconds
// The messages of a search that found nothing, by [repeat][state.globalSearch].
constexpr std::array<std::array<std::string_view, 2>, 2> kUnsuccessful{{
    {"- Local search unsuccessful -", "- Global search unsuccessful -"},
    {"- Repeat (local) search unsuccessful -", "- Repeat (global) search unsuccessful -"},
}};

// ---- The Global/Local question ----

// Asks global or local, keeps the answer in state.globalSearch and sets the range from it; false when
// the reader cancelled with Esc.
bool AskScope() {
  const std::string text = std::string(kScopeQuestion) + (state.globalSearch ? "G " : "L ");
  const uint8_t answer = question::AskOnBottomRow(text, kScopeAnswers);
  if (answer == 'G' || answer == 'L') state.globalSearch = answer == 'G';
  state.searchFirst = static_cast<uint16_t>(state.globalSearch ? 1 : view_state::CurrentSectionFirst());
  state.searchLast = static_cast<uint16_t>(state.globalSearch ? document::LineCount() : view_state::CurrentSectionLast());
  return answer != kEsc;
}

// ---- The scan ----

struct Hit {
  int line;      // 0: none
  int position;  // of the first found character in the plain text, from 1
  decode::PlainLine plain;
};

enum class ScanEnd { kHit, kNone, kAbandoned };

void DrawSearching() { screen::WriteText(1, window::BottomRow(), schemes::state.messageAttr, kSearching); }

void RedrawWithSearching() {
  page::RedrawView();
  DrawSearching();
}

// Share of the range before line n, in whole percent rounded half away from zero.
int PercentBefore(int n) {
  const long done = long(n - state.searchFirst) * 100;
  const long size = long(state.searchLast) - state.searchFirst + 1;
  return static_cast<int>((2 * done + size) / (2 * size));
}

void ShowPercent(int n) {
  std::array<char, 16> text{};
  std::snprintf(text.data(), text.size(), "%3d%%", PercentBefore(n));
  screen::WriteText(kPercentColumn, window::BottomRow(), schemes::state.messageAttr, text.data());
}

// Takes one waiting key, if any; true when it is Esc.
bool EscWaiting() {
  if (!dos::KeyAvailable()) return false;
  const uint8_t key = input::ReadKeyCode();
  return key == kEsc && !input::state.extendedKey;
}

// The position (from 1) of state.searchKey in the line's upper-cased plain text; 0 when absent.
int FindKey(const decode::PlainLine& plain) {
  if (state.searchKey.empty()) return 0;
  const std::size_t at = input::UpperCase(plain.text()).find(state.searchKey);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

// Scans lines start to state.searchLast; the keyboard and the percentage only on every 80th line, and
// not on the first line of a repeat.
ScanEnd Scan(int start, bool repeat, Hit& hit) {
  DrawSearching();
  for (int n = start; n <= state.searchLast; ++n) {
    if (n % kPollEvery == 0 && !(repeat && n == start)) {
      if (EscWaiting()) return ScanEnd::kAbandoned;
      ShowPercent(n);
    }
    decode::DecodePlainLine(n, false, hit.plain);
    hit.position = FindKey(hit.plain);
    if (hit.position > 0) {
      hit.line = n;
      return ScanEnd::kHit;
    }
  }
  return ScanEnd::kNone;
}

// ---- Showing the hit ----

using hit_columns::ColumnShown;
using hit_columns::Columns;
using hit_columns::ShownAs;

// Rewrites in state.foundAttr the cells that show found characters, each with its own character.
void HighlightFound(const Hit& hit, const Columns& columns, int row) {
  const int s = view_state::view.sideOffset;
  for (std::size_t i = 0; i < state.searchKey.size(); ++i) {
    const std::size_t at = hit.position - 1 + i;
    if (columns[at] == 0 || !ColumnShown(columns[at], s, kColumns)) continue;
    const int col = columns[at] - s;
    const uint8_t ch = popups::CharAt(col, row);
    if (ch != ShownAs(hit.plain.chars[at])) continue;
    screen::WriteText(col, row, state.foundAttr, {reinterpret_cast<const char*>(&ch), 1});
  }
}

// The hit line goes to row 12 (or its own row near the top), the view sideways as far as the
// found text needs, and the found characters are highlighted.
void ShowHit(const Hit& hit) {
  view_state::ViewState& view = view_state::view;
  state.resumeLine = static_cast<uint16_t>(hit.line + 1);
  view.topLine = static_cast<uint16_t>(hit.line > kLinesAboveHit ? hit.line - kLinesAboveHit : 1);
  const Columns columns = hit_columns::ShownColumns(hit.plain);
  int first, last;
  if (hit_columns::FoundSpan(columns, hit.position, static_cast<int>(state.searchKey.size()), first, last)) {
    view.sideOffset = static_cast<uint8_t>(hit_columns::OffsetShowing(hit.plain, columns, first, last));
  }
  page::DrawPage();
  HighlightFound(hit, columns, hit.line - view.topLine + 2);
}

void ShowUnsuccessful(bool repeat) {
  screen::WriteText(1, window::BottomRow(), schemes::state.scheme.text, screen::RepeatChar(' ', kColumns));
  screen::WriteCentred(1, kColumns, window::BottomRow(), kMessageFg, kMessageBg, kUnsuccessful[repeat][state.globalSearch]);
  dos::Pause(kUnsuccessfulPause);
}

// A repeat goes on behind the last hit, never before the range: before any hit, and after a new
// search whose range lies behind the last hit, it starts at the range's first line.
int RepeatStart() { return std::max(state.resumeLine, state.searchFirst); }

// The prompt and the question of a new search; false when the reader cancelled either.
bool AskNewSearch() {
  std::string text;
  uint8_t endKey = 0;
  question::BottomPrompt(kFindPrompt, state.searchText, text, endKey);
  state.searchText = text.substr(0, kMaxSearchText);
  state.enterRepeats = endKey != kEsc;
  if (endKey == kEsc) return false;
  state.searchKey = input::UpperCase(state.searchText);
  return AskScope();
}

}  // namespace

void InitSearch() {
  state.searchText.clear();
  state.searchKey.clear();
  state.globalSearch = true;
  state.searchFirst = state.searchLast = state.resumeLine = 0;
  state.enterRepeats = false;
  state.foundAttr = 0x30;
}

void FindText(bool repeat) {
  if (!repeat && !AskNewSearch()) return;
  Hit hit{};
  const ScanEnd end = resize::WhileRedrawing(RedrawWithSearching, [&] { return Scan(repeat ? RepeatStart() : state.searchFirst, repeat, hit); });
  if (end == ScanEnd::kAbandoned) {
    page::RedrawView();
    return;
  }
  if (end == ScanEnd::kHit) {
    ShowHit(hit);
  } else {
    ShowUnsuccessful(repeat);
  }
  status::DrawStatusLine();
}

}  // namespace search
