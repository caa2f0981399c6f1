// The filter: only the lines that hold a text, the moves over them, and its end.
#include "commands/line_filter.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "commands/find_as_you_type.h"
#include "commands/live_prompt.h"
#include "commands/search.h"
#include "commands/text_index.h"
#include "document/package.h"
#include "toolkit/input.h"
#include "view/hit_marks.h"
#include "view/page.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"

namespace line_filter {

namespace {

using shown_lines::TopIndex;
using view_state::view;

constexpr std::string_view kLabel = " Filter: ";
constexpr std::string_view kNoMatch = "no match";
constexpr std::string_view kInSection = " in section";

text_index::TextIndex index;
// The line on top when the prompt opened (under a filter, the filtered line on top).
int startLine = 0;

std::vector<uint16_t>& Lines() { return shown_lines::state.lines; }
int Count() { return static_cast<int>(Lines().size()); }

// The index of the first filtered line at or after line n.
int IndexFrom(int n) { return static_cast<int>(std::ranges::lower_bound(Lines(), n) - Lines().begin()); }

void MoveToIndex(int i) {
  view.topLine = Lines()[i];
  view_state::UpdateBlock();
  page::DrawPage();
}

// The lines of first to last that hold the key, each once.
std::vector<uint16_t> LinesHolding(std::string_view key, int first, int last) {
  std::vector<uint16_t> lines;
  const std::string_view text = index.text;
  const std::size_t end = text_index::LineStart(index, last + 1);
  for (std::size_t at = hit_marks::NextHit(text, key, text_index::LineStart(index, first)); at < end;) {
    const int n = text_index::LineAt(index, at);
    lines.push_back(static_cast<uint16_t>(n));
    at = hit_marks::NextHit(text, key, text_index::LineStart(index, n + 1));
  }
  return lines;
}

// "M of N lines", N the lines filtered, with " in section" for the current section.
std::string LinesNote(int kept, int first, int last, bool wholeDocument) {
  std::string note = std::to_string(kept) + " of " + std::to_string(last - first + 1) + " lines";
  if (!wholeDocument) note += kInSection;
  return note;
}

void ShowAllLines() {
  shown_lines::InitShownLines();
  hit_marks::InitHitMarks();
}

// After each change of the prompt: the lines that hold the text, from the line on top when the
// prompt opened; the whole document while the text is empty or held nowhere.
void Changed(live_prompt::LivePrompt& prompt) {
  view.topLine = static_cast<uint16_t>(startLine);
  const int first = prompt.wholeDocument ? 1 : view_state::CurrentSectionFirst();
  const int last = prompt.wholeDocument ? document::LineCount() : view_state::CurrentSectionLast();
  const std::string key = input::UpperCase(prompt.text);
  std::vector<uint16_t> lines = key.empty() ? std::vector<uint16_t>{} : LinesHolding(key, first, last);
  if (lines.empty()) {
    ShowAllLines();
    prompt.note = key.empty() ? "" : std::string(kNoMatch);
  } else {
    prompt.note = LinesNote(static_cast<int>(lines.size()), first, last, prompt.wholeDocument);
    shown_lines::state = {true, std::move(lines), std::string(kLabel) + prompt.text + ", " + prompt.note};
    hit_marks::marks = {key, first, last, 0, 0, search::state.foundAttr};
  }
  page::DrawPage();
}

// The line that row 1 of the text window shows, into topLine: a filter may show another than
// topLine.
void TopLineShown() { view.topLine = static_cast<uint16_t>(shown_lines::LineOnRow(2)); }

// The first line of the section that holds topLine; line 1 before the first section.
int SectionFirstLine() {
  const int first = view_state::CurrentSectionFirst();
  return first > view.topLine ? 1 : first;
}

}  // namespace

void Filter() {
  const shown_lines::ShownLines shownBefore = shown_lines::state;
  const hit_marks::HitMarks marksBefore = hit_marks::marks;
  const uint16_t topBefore = view.topLine;
  const uint8_t sideBefore = view.sideOffset;
  startLine = shown_lines::LineOnRow(2);
  text_index::ReadDocument(index);
  live_prompt::LivePrompt prompt{kLabel, "", true, "", Changed};
  const uint8_t end = live_prompt::Run(prompt);
  if (end == input::kEsc || (!prompt.text.empty() && !Filtering())) {
    shown_lines::state = shownBefore;
    hit_marks::marks = marksBefore;
    view.topLine = topBefore;
    view.sideOffset = sideBefore;
  } else if (Filtering()) {
    find_as_you_type::Forget();
    TopLineShown();
  } else {
    // No text: the whole document, with a search's marks as they were before.
    if (!shownBefore.filtered) hit_marks::marks = marksBefore;
    view.topLine = static_cast<uint16_t>(std::min(startLine, view_state::LastTopLine()));
  }
  view_state::UpdateBlock();
  status::DrawStatusLine();
  page::DrawPage();
}

bool Filtering() { return shown_lines::state.filtered; }

void EndFilter() {
  if (!Filtering()) return;
  const int top = shown_lines::LineOnRow(2);
  ShowAllLines();
  view.topLine = static_cast<uint16_t>(std::min(top, view_state::LastTopLine()));
  view_state::UpdateBlock();
  status::DrawStatusLine();
  page::DrawPage();
}

void LineDown() {
  if (TopIndex() < shown_lines::LastTopIndex()) MoveToIndex(TopIndex() + 1);
}

void LineUp() {
  if (TopIndex() > 0) MoveToIndex(TopIndex() - 1);
}

void PageDown() {
  if (TopIndex() < shown_lines::LastTopIndex()) MoveToIndex(std::min(TopIndex() + view_state::PageStep(), shown_lines::LastTopIndex()));
}

void PageUp() {
  if (TopIndex() > 0) MoveToIndex(std::max(TopIndex() - view_state::PageStep(), 0));
}

void GoHome() { MoveToIndex(0); }

void GoEnd() { MoveToIndex(shown_lines::LastTopIndex()); }

// To the first filtered line of a later section.
void NextSection() {
  const int count = document::SectionStartCount();
  if (count == 0) return;
  TopLineShown();
  const int k = view_state::CurrentSectionIndex();
  if (k >= count) return;
  const int next = IndexFrom(document::SectionStart(k + 1));
  if (next < Count()) MoveToIndex(std::min(next, shown_lines::LastTopIndex()));
}

// To the first filtered line of this section, or, from there, of the section before.
void SectionStartOrPrevious() {
  TopLineShown();
  const int top = TopIndex();
  int first = IndexFrom(SectionFirstLine());
  if (first == top && top > 0) {
    view.topLine = Lines()[top - 1];
    first = IndexFrom(SectionFirstLine());
  }
  MoveToIndex(first);
}

}  // namespace line_filter
