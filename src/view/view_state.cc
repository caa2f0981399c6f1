// The one view of the run, and what follows from it on the current screen.
#include "view/view_state.h"

#include <algorithm>

#include "document/package.h"
#include "view/window.h"

namespace view_state {

// Page and section limits are computed afresh from view.topLine, the window's rows and the
// document's lines, while the block's bounds are stored and go stale until UpdateBlock runs.
ViewState view;

namespace {

int LineCount() { return document::LineCount(); }

}  // namespace

void InitViewState() { view = ViewState{}; }

int PageStep() { return window::Rows() - 3; }

int LastVisibleLine() { return std::min(view.topLine + PageStep(), LineCount()); }

// With 100 lines and 25 rows this is 100 - 22 = 78; a document shorter than a page gives 1.
int LastTopLine() { return std::max(1, LineCount() - PageStep()); }

void UpdateBlock() {
  if (!view.blockOn || !view.blockGrowing) return;
  const auto last = static_cast<uint16_t>(LastVisibleLine());
  view.blockFirst = std::min(view.blockAnchor, last);
  view.blockLast = std::max(view.blockAnchor, last);
}

int CurrentSectionIndex() {
  const int count = document::SectionStartCount();
  if (count == 0 || view.topLine < document::SectionStart(1)) return 0;
  // Relies on ascending starts; the check above makes the search stop at section 1 at the latest.
  int k = count;
  while (document::SectionStart(k) > view.topLine) --k;
  return k;
}

int CurrentSectionFirst() {
  if (document::SectionStartCount() == 0) return 1;
  const int k = CurrentSectionIndex();
  return document::SectionStart(k == 0 ? 1 : k);
}

int SectionLast(int k) { return k < document::SectionStartCount() ? document::SectionStart(k + 1) - 1 : LineCount(); }

int CurrentSectionLast() {
  if (document::SectionStartCount() == 0) return LineCount();
  return SectionLast(std::max(1, CurrentSectionIndex()));
}

}  // namespace view_state
