// For the terminal back end's tests: a terminal emulated by libvterm that takes the back end's
// bytes, and the back end's output modules set up for one terminal type.
#pragma once

#include <vterm.h>

#include <cstdlib>
#include <string_view>

#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_cursor.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_pen.h"
#include "platform/terminal/terminal_render.h"

namespace terminal_testing {

namespace terminal = platform::terminal;

// Stands for the built-in description where a terminal type is named.
inline constexpr const char* kBuiltIn = "built-in";

// The terminal type's description loaded as outside tmux and GNU screen, whatever the tests run in.
inline bool LoadDescription(const char* type) {
  unsetenv("TMUX");
  unsetenv("STY");
  if (std::string_view(type) == kBuiltIn) {
    terminal::output::LoadBuiltIn();
    return true;
  }
  return terminal::output::Load(type) == terminal::output::Description::kRead;
}

// The terminal type's description loaded, on a screen of the given size, nothing sent yet.
// False when the type is unknown.
inline bool UseTerminal(const char* type, int rows = 25, int columns = 80,
                        terminal::charset::Set set = terminal::charset::kUtf8) {
  if (!LoadDescription(type)) return false;
  terminal::output::Init();
  terminal::charset::Init(set);
  terminal::cursor::Init(rows, columns);
  terminal::pen::Init();
  terminal::render::Init(terminal::PaletteFor(terminal::output::caps.colours));
  return true;
}

struct Emulator {
  VTerm* vt = nullptr;
  VTermScreen* screen = nullptr;
  int scrolls = 0;  // times rows moved as a block: scrolling, line insertion or deletion
  bool cursorVisible = true;
  int cursorShape = 0;  // VTERM_PROP_CURSORSHAPE's value, 0 before any was set
  int mouse = 0;        // VTERM_PROP_MOUSE's value: 0 while no mouse reporting is on
  bool altScreen = false;  // once EnableAlternateScreen: the alternate screen is shown

  explicit Emulator(int rows = 25, int columns = 80) {
    vt = vterm_new(rows, columns);
    vterm_set_utf8(vt, 1);
    screen = vterm_obtain_screen(vt);
    static const VTermScreenCallbacks callbacks = {.damage = nullptr,
                                                   .moverect = OnMoveRect,
                                                   .movecursor = nullptr,
                                                   .settermprop = OnTermProp,
                                                   .bell = nullptr,
                                                   .resize = nullptr,
                                                   .sb_pushline = nullptr,
                                                   .sb_popline = nullptr};
    vterm_screen_set_callbacks(screen, &callbacks, this);
    vterm_screen_reset(screen, 1);
  }
  ~Emulator() { vterm_free(vt); }
  Emulator(const Emulator&) = delete;
  Emulator& operator=(const Emulator&) = delete;

  // Until this, the alternate screen is the normal one.
  void EnableAlternateScreen() { vterm_screen_enable_altscreen(screen, 1); }
  void Feed(std::string_view bytes) { vterm_input_write(vt, bytes.data(), bytes.size()); }
  // Everything the back end has put since the last time.
  void TakeOutput() {
    Feed(terminal::output::bytes);
    terminal::output::bytes.clear();
  }

  VTermScreenCell Cell(int row, int column) const {  // from 0
    VTermScreenCell cell{};
    vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
    return cell;
  }
  VTermPos Cursor() const {
    VTermPos position{};
    vterm_state_get_cursorpos(vterm_obtain_state(vt), &position);
    return position;
  }

  static int OnMoveRect(VTermRect dest, VTermRect src, void* user) {
    if (dest.start_row != src.start_row) ++static_cast<Emulator*>(user)->scrolls;
    return 1;
  }
  static int OnTermProp(VTermProp prop, VTermValue* value, void* user) {
    auto* emulator = static_cast<Emulator*>(user);
    if (prop == VTERM_PROP_CURSORVISIBLE) emulator->cursorVisible = value->boolean;
    if (prop == VTERM_PROP_CURSORSHAPE) emulator->cursorShape = value->number;
    if (prop == VTERM_PROP_MOUSE) emulator->mouse = value->number;
    if (prop == VTERM_PROP_ALTSCREEN) emulator->altScreen = value->boolean;
    return 1;
  }
};

// The palette number of a cell's colour, -1 for the terminal's own.
inline int ColourIndex(const VTermColor& colour) {
  if (VTERM_COLOR_IS_DEFAULT_FG(&colour) || VTERM_COLOR_IS_DEFAULT_BG(&colour) || !VTERM_COLOR_IS_INDEXED(&colour)) {
    return -1;
  }
  return colour.indexed.idx;
}

}  // namespace terminal_testing
