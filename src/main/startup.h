// Start-up and shutdown: the module start order, the first screen, and the screen given back.
#pragma once

#include <cstdint>
#include <string>
#include <type_traits>

namespace startup {

extern int screenRows;
extern uint8_t savedConsoleAttr;
extern std::string helpPath;  // at most 80 characters
extern bool helpFound;
extern std::string marginString;  // marginWidth blanks
extern int titleWidth;
// What a change of the screen's row count (a resized terminal) redraws once the new count
// is in screenRows: the status rows and the page, unless a screen of its own is showing (the
// section menu, a question) and has put its own redraw here for as long as it shows.
extern void (*redrawScreen)();

// Runs body while `redraw` is what a change of the screen's size redraws, and gives back body's
// result. A test whose key script ends inside body finds the redraw still in place.
template <typename Body>
auto WhileRedrawing(void (*redraw)(), Body body) {
  void (*const previous)() = redrawScreen;
  redrawScreen = redraw;
  if constexpr (std::is_void_v<std::invoke_result_t<Body>>) {
    body();
    redrawScreen = previous;
  } else {
    const auto result = body();
    redrawScreen = previous;
    return result;
  }
}

// Starts the modules in their order and runs the viewer; never returns.
[[noreturn]] void RunViewer();
// The inits of every module in program order, this module's own state included; tests call it too.
void StartModules();
void StartUp();
void ShutDown();
void PrepareScreen();
void ApplySchemeArgument();
void NormaliseSectionTitles();
// Takes a new row count of the screen: reads screenRows again, keeps topLine within the paging
// range, and runs redrawScreen. The platform calls it from inside the key wait.
void ScreenChanged();

}  // namespace startup
