// The search that follows the text as it is typed, its marks, and the steps from hit to hit.
#include "commands/find_as_you_type.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "commands/live_prompt.h"
#include "commands/search.h"
#include "commands/text_index.h"
#include "document/decode.h"
#include "document/package.h"
#include "toolkit/input.h"
#include "view/hit_columns.h"
#include "view/hit_marks.h"
#include "view/page.h"
#include "view/status.h"
#include "view/view_state.h"

namespace find_as_you_type {

FindState state;

namespace {

using view_state::view;

constexpr std::string_view kLabel = " Search: ";
constexpr std::string_view kNoMatch = "no match";
constexpr std::string_view kInSection = " in section";
// The notes of a step that went round, by its direction (forward: true).
constexpr std::array<std::string_view, 2> kWrapped{"Search wrapped to the bottom", "Search wrapped to the top"};

text_index::TextIndex index;
// The view where the search began.
uint16_t startTop = 0;
uint8_t startSide = 0;

int CurrentLine() { return text_index::LineAt(index, state.hits[state.current]); }
int CurrentPosition() { return static_cast<int>(state.hits[state.current] - text_index::LineStart(index, CurrentLine())) + 1; }

// The lines searched: the whole document, or the section that holds the line where the search
// began.
void SetScope(bool wholeDocument) {
  state.wholeDocument = wholeDocument;
  state.firstLine = wholeDocument ? 1 : view_state::CurrentSectionFirst();
  state.lastLine = wholeDocument ? document::LineCount() : view_state::CurrentSectionLast();
}

void CollectHits() {
  state.hits.clear();
  const std::string_view text = index.text;
  const std::size_t end = text_index::LineStart(index, state.lastLine + 1);
  for (std::size_t at = hit_marks::NextHit(text, state.key, text_index::LineStart(index, state.firstLine)); at < end;
       at = hit_marks::NextHit(text, state.key, at + state.key.size())) {
    state.hits.push_back(static_cast<uint32_t>(at));
  }
}

// The first hit at or after the line where the search began, else the first of all.
std::size_t FirstHitFromStart() {
  const auto from = std::ranges::lower_bound(state.hits, text_index::LineStart(index, std::max<int>(startTop, 1)));
  return from == state.hits.end() ? 0 : static_cast<std::size_t>(from - state.hits.begin());
}

void ClearMarks() { hit_marks::marks = hit_marks::HitMarks{}; }

// Brings the current hit into view, where the view does not show it already: its line near the
// middle of the window, the view sideways as far as the hit needs; and marks it current.
void ShowCurrent() {
  const int line = CurrentLine();
  const int position = CurrentPosition();
  if (line < view.topLine || line > view_state::LastVisibleLine()) {
    view.topLine = static_cast<uint16_t>(std::clamp(line - view_state::PageStep() / 2, 1, view_state::LastTopLine()));
    view_state::UpdateBlock();
  }
  decode::PlainLine plain;
  decode::DecodePlainLine(line, false, plain);
  const hit_columns::Columns columns = hit_columns::ShownColumns(plain);
  int first, last;
  if (hit_columns::FoundSpan(columns, position, static_cast<int>(state.key.size()), first, last)) {
    view.sideOffset = static_cast<uint8_t>(hit_columns::OffsetShowing(plain, columns, first, last));
  }
  hit_marks::marks = {state.key, state.firstLine, state.lastLine, line, position, search::state.foundAttr};
}

std::string CountNote() {
  std::string note = std::to_string(state.current + 1) + "/" + std::to_string(state.hits.size());
  if (!state.wholeDocument) note += kInSection;
  return note;
}

void BackToStart() {
  view.topLine = startTop;
  view.sideOffset = startSide;
  view_state::UpdateBlock();
}

// After each change of the prompt: the hits of the text from the view where the search began.
void Changed(live_prompt::LivePrompt& prompt) {
  BackToStart();
  SetScope(prompt.wholeDocument);
  state.key = input::UpperCase(prompt.text);
  CollectHits();
  if (state.hits.empty()) {
    ClearMarks();
    prompt.note = state.key.empty() ? "" : std::string(kNoMatch);
  } else {
    state.current = FirstHitFromStart();
    ShowCurrent();
    prompt.note = CountNote();
  }
  page::DrawPage();
}

}  // namespace

void InitFindAsYouType() {
  state = FindState{};
  index = text_index::TextIndex{};
  startTop = 0;
  startSide = 0;
}

void FindAsYouType() {
  Forget();
  startTop = view.topLine;
  startSide = view.sideOffset;
  text_index::ReadDocument(index);
  live_prompt::LivePrompt prompt{kLabel, "", state.wholeDocument, "", Changed};
  const uint8_t end = live_prompt::Run(prompt);
  if (end == input::kEnter && !state.hits.empty()) {
    state.active = true;
  } else if (end != input::kEnter) {
    ClearMarks();
    BackToStart();
    page::DrawPage();
  }
  status::DrawStatusLine();
}

void StepHit(bool forward) {
  if (!state.active) return;
  const std::size_t count = state.hits.size();
  const bool wrapped = forward ? state.current + 1 == count : state.current == 0;
  state.current = forward ? (state.current + 1) % count : (state.current + count - 1) % count;
  ShowCurrent();
  page::DrawPage();
  std::string note = wrapped ? std::string(kWrapped[forward]) + "  " : std::string();
  status::ShowNote(note + CountNote());
}

void EndSearch() {
  if (!state.active) return;
  Forget();
  page::DrawPage();
}

void Forget() {
  state.active = false;
  ClearMarks();
}

}  // namespace find_as_you_type
