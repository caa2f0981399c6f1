// Selecting, following and going back: the references on the page and the history of places.
#include "commands/follow.h"

#include <algorithm>
#include <string>
#include <vector>

#include "commands/line_filter.h"
#include "document/package.h"
#include "document/references.h"
#include "view/history.h"
#include "view/page.h"
#include "view/shown_lines.h"
#include "view/status.h"
#include "view/view_state.h"
#include "view/window.h"

namespace follow {

namespace {

using view_state::view;

constexpr std::string_view kOpenItHint = "Open it from your terminal: ";
constexpr std::string_view kNothingToGoBackTo = "There is no earlier place to go back to";
constexpr std::string_view kSectionMark = "\x15-";

// The references that the text rows show, top to bottom and in each line in the order of their
// text: the ones the viewer can follow.
std::vector<int> ReferencesOnScreen() {
  std::vector<int> shown;
  for (int r = 2; r <= window::BottomRow() - 1; ++r) {
    const int n = shown_lines::LineOnRow(r);
    if (n == 0) continue;
    const references::Range range = references::OnLine(n);
    for (int i = range.first; i < range.end; ++i) {
      if (references::Known(references::At(i))) shown.push_back(i);
    }
  }
  return shown;
}

// Where the selected reference stands among those on the screen; -1 when none of them is selected.
int SelectedAmong(const std::vector<int>& shown) {
  for (std::size_t k = 0; k < shown.size(); ++k) {
    if (shown[k] == view.selectedReference) return static_cast<int>(k);
  }
  return -1;
}

// The first reference that the viewer can follow in the range, or its last one; -1 for none.
int FirstKnown(references::Range range) {
  for (int i = range.first; i < range.end; ++i) {
    if (references::Known(references::At(i))) return i;
  }
  return -1;
}
int LastKnown(references::Range range) {
  for (int i = range.end - 1; i >= range.first; --i) {
    if (references::Known(references::At(i))) return i;
  }
  return -1;
}

// The reference becomes the selected one, the page moved to `top` first when it is not 0; the
// bottom row tells where it leads.
void Select(int index, int top = 0) {
  view.selectedReference = static_cast<int16_t>(index);
  if (top > 0) {
    view.topLine = static_cast<uint16_t>(top);
    view_state::UpdateBlock();
  }
  page::DrawPage();
  const references::Reference reference = references::At(index);
  if (reference.kind == document::ReferenceKind::kLink) {
    status::ShowNote(references::Address(reference));
  } else if (reference.target >= 1 && reference.target <= document::SectionCount()) {
    status::ShowNote(std::string(kSectionMark) + std::string(document::SectionTitle(reference.target)));
  }
}

// The selected reference when the screen shows it; -1 otherwise.
int SelectedOnScreen() {
  const std::vector<int> shown = ReferencesOnScreen();
  const int at = SelectedAmong(shown);
  return at < 0 ? -1 : shown[at];
}

void LeaveFilter() {
  if (line_filter::Filtering()) line_filter::EndFilter();
}

}  // namespace

void SelectNext() {
  const std::vector<int> shown = ReferencesOnScreen();
  const int at = SelectedAmong(shown);
  if (at + 1 < static_cast<int>(shown.size())) return Select(shown[at + 1]);
  if (line_filter::Filtering()) return;
  const int below = FirstKnown(references::OnLines(view_state::LastVisibleLine() + 1, document::LineCount()));
  if (below < 0) return;
  const int line = references::At(below).line;
  Select(below, std::max(1, std::min(line - view_state::PageStep(), view_state::LastTopLine())));
}

void SelectPrevious() {
  const std::vector<int> shown = ReferencesOnScreen();
  const int at = SelectedAmong(shown);
  if (at > 0) return Select(shown[at - 1]);
  if (at < 0 && !shown.empty()) return Select(shown.back());
  if (line_filter::Filtering()) return;
  const int above = LastKnown(references::OnLines(1, view.topLine - 1));
  if (above >= 0) Select(above, references::At(above).line);
}

void FollowSelected() {
  const int selected = SelectedOnScreen();
  if (selected < 0) return;
  const references::Reference reference = references::At(selected);
  if (reference.kind == document::ReferenceKind::kLink) {
    status::ShowMessage(std::string(kOpenItHint) + std::string(references::Address(reference)));
    return;
  }
  const int target = references::TargetLine(reference);
  if (target == 0) return;
  LeaveFilter();
  const history::Place left = history::Here();
  view.topLine = static_cast<uint16_t>(target);
  view.selectedReference = -1;
  view_state::UpdateBlock();
  page::DrawPage();
  history::RememberIfLeft(left);
}

void FollowClicked(int index) {
  view.selectedReference = static_cast<int16_t>(index);
  page::DrawPage();
  FollowSelected();
}

void GoBack() {
  history::Place place{};
  if (!history::TakeLatest(place)) {
    status::ShowMessage(kNothingToGoBackTo);
    return;
  }
  LeaveFilter();
  view.topLine = place.topLine;
  view.sideOffset = place.sideOffset;
  view.selectedReference = place.selectedReference;
  view_state::UpdateBlock();
  page::DrawPage();
}

}  // namespace follow
