// What a change of the screen's size redraws.
#include "view/resize.h"

#include <algorithm>
#include <cstdint>

#include "view/view_state.h"
#include "view/window.h"

namespace resize {

namespace {

// Holds one redraw callback and, on a new row count, fits the view to it before calling that
// callback.
Redraw currentRedraw = nullptr;

}  // namespace

void InitResize(Redraw mainScreen) { currentRedraw = mainScreen; }

void SetRedraw(Redraw redraw) { currentRedraw = redraw; }

Redraw CurrentRedraw() { return currentRedraw; }

void ScreenChanged() {
  // Comes first, because LastTopLine and UpdateBlock both work from window::Rows().
  window::ReadRows();
  view_state::view.topLine = static_cast<uint16_t>(std::min<int>(view_state::view.topLine, view_state::LastTopLine()));
  view_state::UpdateBlock();
  if (currentRedraw != nullptr) currentRedraw();
}

}  // namespace resize
