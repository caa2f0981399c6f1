// The terminal back end's screen: the terminal taken and given back, its size followed, and the
// text memory presented on it through the renderer, one write per Present.
#include "platform/terminal.h"

#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/bios.h"
#include "platform/terminal_cursor.h"
#include "platform/terminal_output.h"
#include "platform/terminal_pen.h"
#include "platform/terminal_render.h"
#include "platform/terminal_style.h"

namespace platform::terminal {

bool held = false;

namespace {

constexpr int kMinColumns = bios::kColumns;
constexpr int kMinRows = 25;
constexpr int kStartFailureExitCode = 1;
constexpr std::string_view kEnlargeMessage = "Please enlarge the terminal to 80x25";

// DECSET 1007: in the alternate screen the mouse wheel sends Up and Down, and the terminal keeps
// its own text selection.
constexpr std::string_view kAlternateScrollOn = "\x1b[?1007h";
constexpr std::string_view kAlternateScrollOff = "\x1b[?1007l";
constexpr std::string_view kBell = "\a";  // BEL rings every terminal's bell

bool described = false;  // the terminal's description is read (by the first Open)
bool closeAtExit = false;
bool enlargeShown = false;  // the terminal is too small and says so
termios shellModes{};       // the terminal's modes before Open
bool shellModesKept = false;

bool ReadWindowSize(int& columns, int& rows) {
  winsize size{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &size) != 0 || size.ws_col == 0 || size.ws_row == 0) return false;
  columns = size.ws_col;
  rows = size.ws_row;
  return true;
}

[[noreturn]] void RefuseToStart(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kStartFailureExitCode);
}

// A terminal whose size is known and too small is not taken at all.
void RefuseSmallTerminal() {
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    RefuseToStart("This viewer needs a terminal: its standard input and output must not be redirected.");
  }
  int columns = 0, rows = 0;
  if (ReadWindowSize(columns, rows) && (columns < kMinColumns || rows < kMinRows)) {
    RefuseToStart("This viewer needs a terminal of at least 80 columns and 25 rows; this one has " +
                  std::to_string(columns) + " x " + std::to_string(rows) + ".");
  }
}

void ReadDescription() {
  if (output::Load(nullptr)) return;
  const char* type = std::getenv("TERM");
  const std::string name = type != nullptr ? type : "";
  RefuseToStart("This viewer does not know the terminal type \"" + name + "\".");
}

// Raw input: every key comes as bytes, Ctrl-C, Ctrl-S, Ctrl-Q and Ctrl-Z included, all eight bits.
// Output goes out unchanged: a line feed only moves down.
void SetRawModes() {
  if (!shellModesKept) return;
  termios modes = shellModes;
  modes.c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  modes.c_oflag &= ~OPOST;
  modes.c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  modes.c_cflag = (modes.c_cflag & ~(CSIZE | PARENB)) | CS8;
  modes.c_cc[VMIN] = 1;
  modes.c_cc[VTIME] = 0;
  tcsetattr(STDIN_FILENO, TCSADRAIN, &modes);
}

void RestoreShellModes() {
  if (shellModesKept) tcsetattr(STDIN_FILENO, TCSADRAIN, &shellModes);
}

// The size from the terminal, else from its description; the cursor and scroll region not known.
void ReadSize() {
  int columns = output::caps.defaultColumns, rows = output::caps.defaultRows;
  ReadWindowSize(columns, rows);
  cursor::Init(std::max(rows, 1), std::max(columns, 1));
  enlargeShown = false;
}

bool TooSmall() { return cursor::columns < kMinColumns || cursor::rows < kMinRows; }

void ShowEnlargeMessage() {
  pen::Set(kTerminalsOwn);
  output::Put(output::kClearScreen);
  cursor::row = cursor::column = 0;
  const int length = std::min(static_cast<int>(kEnlargeMessage.size()), cursor::columns);
  cursor::MoveTo(cursor::rows / 2, std::max(0, (cursor::columns - length) / 2));
  output::Put(kEnlargeMessage.substr(0, static_cast<size_t>(length)));
  cursor::Wrote(length);
  render::ShowCursor(render::CursorShape::kHidden);
  render::Invalidate();
  enlargeShown = true;
}

// The terminal's own modes and screens: the alternate screen, raw modes, wheel as cursor keys.
void Take() {
  SetRawModes();
  output::Put(output::kEnterAlternate);
  output::Put(kAlternateScrollOn);
  pen::Reset();
  ReadSize();
  render::Invalidate();
  held = true;
}

}  // namespace

void GiveBack() {
  if (!held) return;
  output::Put(kAlternateScrollOff);
  output::Put(output::kResetCursorShape);
  output::Put(output::kNormalCursor);
  pen::Reset();
  if (cursor::regionTop != 0 || cursor::regionBottom != cursor::rows - 1) cursor::SetWholeRegion();
  cursor::MoveTo(cursor::rows - 1, 0);  // the shell carries on below where there is no alternate screen
  output::Put(output::kExitAlternate);
  output::Send();
  RestoreShellModes();
  held = false;
}

void TakeBack() {
  Take();
  output::Send();
}

void FollowSize() {
  int columns = 0, rows = 0;
  if (!ReadWindowSize(columns, rows) || (columns == cursor::columns && rows == cursor::rows)) return;
  ReadSize();
  render::Invalidate();
}

}  // namespace platform::terminal

namespace platform::backend {

// The first Open's bytes wait for the first Present, so that the first screen goes out in one write.
void Open(int /*argc*/, char** /*argv*/) {
  if (terminal::held) return;
  if (terminal::described) {  // given back for a while, as for a program run from the viewer
    terminal::TakeBack();
    terminal::StartInput();
    return;
  }
  terminal::RefuseSmallTerminal();
  terminal::ReadDescription();
  terminal::described = true;
  terminal::shellModesKept = tcgetattr(STDIN_FILENO, &terminal::shellModes) == 0;
  terminal::output::Init();
  terminal::pen::Init();
  terminal::render::Init(terminal::PaletteFor(terminal::output::caps.colours));
  terminal::Take();
  terminal::StartInput();
  if (!terminal::closeAtExit) {
    std::atexit(Close);
    terminal::closeAtExit = true;
  }
}

void Close() {
  if (terminal::held) {
    terminal::StopInput();
    terminal::GiveBack();
  }
  terminal::output::Send();
}

int Rows() { return std::max(terminal::cursor::rows, terminal::kMinRows); }

bool HasColours() { return terminal::render::palette != terminal::Palette::kNone; }

void Present(const Frame& frame) {
  if (!terminal::held) return;
  if (terminal::TooSmall()) {
    if (!terminal::enlargeShown) terminal::ShowEnlargeMessage();
  } else {
    terminal::enlargeShown = false;
    terminal::render::Present(frame, std::min({frame.rows, terminal::cursor::rows, bios::kMaxRows}));
  }
  if (frame.bell) terminal::output::Put(terminal::kBell);
  terminal::output::Send();
}

// The display keeps standard output while it is held (dos::WriteStandardOutput), so it comes here
// only once the terminal is given back.
void StandardOutput(const char* bytes, int length) {
  terminal::output::Put(std::string_view(bytes, static_cast<size_t>(std::max(length, 0))));
  terminal::output::Send();
}

}  // namespace platform::backend
