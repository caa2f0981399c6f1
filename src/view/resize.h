// What a change of the screen's size redraws: the status rows and the page, or the screen of a
// command while it shows.
#pragma once

#include <type_traits>

namespace resize {

// What a change of the screen's row count (a resized terminal) redraws once the new count is
// read: the status rows and the page, unless a screen of its own is showing (the section menu, a
// question) and has put its own redraw here for as long as it shows.
using Redraw = void (*)();
// The redraw of the main screen, which start-up binds, and no screen of its own.
void InitResize(Redraw mainScreen);
void SetRedraw(Redraw redraw);
Redraw CurrentRedraw();

// Runs body while `redraw` is what a change of the screen's size redraws, and gives back body's
// result. A test whose key script ends inside body finds the redraw still in place.
template <typename Body>
auto WhileRedrawing(Redraw redraw, Body body) {
  const Redraw previous = CurrentRedraw();
  SetRedraw(redraw);
  if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
    body();
    SetRedraw(previous);
  } else {
    const auto result = body();
    SetRedraw(previous);
    return result;
  }
}

// Takes a new row count of the screen: reads the rows again, keeps topLine within the paging
// range, and runs the current redraw. The platform calls it from inside the key wait.
void ScreenChanged();

}  // namespace resize
