// Which lines the text window shows.
#include "view/shown_lines.h"

#include <algorithm>

#include "view/view_state.h"

namespace shown_lines {

ShownLines state;

void InitShownLines() { state = ShownLines{}; }

int LastTopIndex() { return std::max(0, static_cast<int>(state.lines.size()) - 1 - view_state::PageStep()); }

int TopIndex() {
  // The binary search relies on the kept lines standing in ascending order. When topLine lies
  // behind the last of them it gives the size, which the cap turns into LastTopIndex.
  const auto first = std::ranges::lower_bound(state.lines, view_state::view.topLine);
  return std::min(static_cast<int>(first - state.lines.begin()), LastTopIndex());
}

int LineOnRow(int r) {
  if (!state.filtered) return view_state::view.topLine + r - 2;
  // Row 2 is the top text row, so it maps to TopIndex itself.
  const std::size_t index = static_cast<std::size_t>(TopIndex() + r - 2);
  return index < state.lines.size() ? state.lines[index] : 0;
}

}  // namespace shown_lines
