// The terminal back end's screen: the terminal taken and given back, its size followed, the text
// memory presented on it through the renderer, one write per Present, and the terminal lent to a
// program that the viewer runs.
#include "platform/terminal/terminal.h"

#include <fcntl.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/backend.h"
#include "platform/end.h"
#include "platform/terminal/terminal_charset.h"
#include "platform/terminal/terminal_clipboard.h"
#include "platform/terminal/terminal_cursor.h"
#include "platform/terminal/terminal_output.h"
#include "platform/terminal/terminal_pen.h"
#include "platform/terminal/terminal_render.h"
#include "platform/terminal/terminal_style.h"

namespace platform::terminal {

bool held = false;

namespace {

constexpr int kMinColumns = text_memory::kColumns;
constexpr int kMinRows = text_memory::kMinRows;
constexpr int kStartFailureExitCode = 1;
constexpr std::string_view kEnlargeMessage = "Please enlarge the terminal to 80x24";

// DECSET 1007: in the alternate screen the mouse wheel sends Up and Down, and the terminal keeps
// its own text selection.
constexpr std::string_view kAlternateScrollOn = "\x1b[?1007h";
constexpr std::string_view kAlternateScrollOff = "\x1b[?1007l";
// DECSET 1000 and 1006, asked for with VIEWER_MOUSE: presses, releases and the wheel reported, in
// the SGR form; the terminal's own selection then needs Shift held.
constexpr std::string_view kMouseReportsOn = "\x1b[?1000h\x1b[?1006h";
constexpr std::string_view kMouseReportsOff = "\x1b[?1006l\x1b[?1000l";
constexpr std::string_view kBell = "\a";  // BEL rings every terminal's bell
// What a program run from the viewer may have left set, put as the viewer wants it (DECRST): mouse
// reporting in all its forms (X10, buttons, motion, the UTF-8, SGR and urxvt encodings), focus
// events, bracketed paste, application cursor keys, origin mode; then the numeric keypad (DECKPNM)
// and replace mode (IRM off). One mode a sequence: not every terminal reads more than the first.
constexpr std::string_view kProgramModesOff =
    "\x1b[?9l\x1b[?1000l\x1b[?1002l\x1b[?1003l\x1b[?1005l\x1b[?1006l\x1b[?1015l\x1b[?1004l\x1b[?2004l"
    "\x1b[?1l\x1b[?6l\x1b>\x1b[4l";
constexpr std::string_view kAutoWrapOn = "\x1b[?7h";
constexpr std::string_view kReverseScreenOff = "\x1b[?5l";  // DECSCNM reset: the screen not in reverse video
constexpr std::string_view kLineEnd = "\r\n";

bool described = false;  // the terminal's description is read (by the first Open)
bool mouseReported = false;  // ReportMouse: the modes are set whenever the terminal is taken
bool closeAtExit = false;
bool enlargeShown = false;  // the terminal is too small and says so
std::string notes;          // for standard error once the terminal is given back
termios shellModes{};       // the terminal's modes before Open
bool shellModesKept = false;
// The terminal is lent to a program: from LendDisplay to ReclaimDisplay or GiveBack. Its normal
// screen shows the program's output, or the text memory over it once the program has ended.
bool lent = false;
// The normal screen holds what a program wrote and the viewer's prompt below it, from LendDisplay
// until the terminal is given back: the shell goes on below them.
bool programShown = false;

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

// The controlling terminal, opened to read keys from; -1 when the process has none.
int OpenControllingTerminal() { return open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC); }

// Keys come from standard input, or, where that is not a terminal (`echo | bookview`), from the
// controlling terminal, which takes its place as pagers do it; a program run from the viewer gets
// it as its standard input too.
void TakeTerminalForKeys() {
  const bool outputIsTerminal = isatty(STDOUT_FILENO);
  bool inputIsTerminal = isatty(STDIN_FILENO);
  const int tty = outputIsTerminal && !inputIsTerminal ? OpenControllingTerminal() : -1;
  if (tty >= 0) {
    dup2(tty, STDIN_FILENO);
    close(tty);
    inputIsTerminal = isatty(STDIN_FILENO);
  }
  if (!inputIsTerminal || !outputIsTerminal) {
    RefuseToStart("This viewer needs a terminal to show its document on and to read keys from.");
  }
}

bool glyphsOfLocaleRead = false;  // the text glyphs of the locale's set, before any Open

// The type's own description; for a type that terminfo does not know, the built-in one, which the
// reader hears of once the terminal is given back.
void ReadDescription() {
  const char* type = std::getenv("TERM");
  const std::string name = type != nullptr && type[0] != '\0' ? "TERM=" + std::string(type) : "TERM";
  switch (output::Load(nullptr)) {
    case output::Description::kRead:
      return;
    case output::Description::kNoCursorAddressing:
      RefuseToStart("This viewer needs a terminal that can move its cursor, which " + name +
                    " cannot; run it in a terminal emulator with TERM set to its type, e.g. TERM=xterm-256color.");
    case output::Description::kUnknown:
      output::LoadBuiltIn();
      notes += name + (type != nullptr && type[0] != '\0' ? " is not in terminfo" : " is not set") +
               ": the viewer used its built-in description of an ANSI (xterm) terminal; set TERM to the "
               "terminal's type, e.g. TERM=xterm-256color, or install its terminfo entry.\n";
      return;
  }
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

// A process outside the terminal's foreground group that writes to it is stopped (SIGTTOU) when
// the terminal's TOSTOP is set, as `stty tostop` sets it: a viewer ended from the background then
// leaves the terminal as the shell has it.
bool MayWrite() {
  termios modes{};
  return InForeground() || tcgetattr(STDOUT_FILENO, &modes) != 0 || (modes.c_lflag & TOSTOP) == 0;
}

void SendIfAllowed() {
  if (output::bytes.empty()) return;
  if (MayWrite()) {
    output::Send();
  } else {
    output::bytes.clear();
  }
}

// Once every byte of the reset has gone out (drained, so that an interrupt character typed once
// the shell's modes are back cannot flush it from the terminal's queue); keys still on their way
// to the viewer are dropped, so that none reaches the shell.
void RestoreShellModes() {
  if (!shellModesKept || !InForeground()) return;
  tcdrain(STDOUT_FILENO);
  tcsetattr(STDIN_FILENO, TCSAFLUSH, &shellModes);
}

// The size from the terminal, else from its description; the cursor and scroll region not known.
void ReadSize() {
  int columns = output::caps.defaultColumns, rows = output::caps.defaultRows;
  ReadWindowSize(columns, rows);
  cursor::Init(std::max(rows, 1), std::max(columns, 1));
  enlargeShown = false;
}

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

// The terminal's own modes and screens: the alternate screen, raw modes, wheel as cursor keys, the
// mouse's reports when asked for.
void Take() {
  SetRawModes();
  output::Put(output::kEnterAlternate);
  output::Put(kAlternateScrollOn);
  if (mouseReported) output::Put(kMouseReportsOn);
  charset::Taken();
  pen::Reset();
  ReadSize();
  render::Invalidate();
  held = true;
}

// Resets what a program may have left set, the screen's reverse video too where the terminal sets
// DEC's modes, and leaves an alternate screen that it entered; where the cursor is, and the scroll
// region, are not known afterwards. (The character sets are reset before the next character.)
void UndoProgramModes() {
  output::Put(kProgramModesOff);
  if (output::caps.decPrivateModes) output::Put(kReverseScreenOff);
  if (output::caps.autoMargins) output::Put(kAutoWrapOn);
  output::Put(output::kExitAlternate);
  cursor::Init(cursor::rows, cursor::columns);
}

// The cursor on a line of its own below everything on the screen: the shell carries on there.
void LeaveCursorBelowTheScreen() {
  cursor::Forget();
  cursor::MoveTo(cursor::rows - 1, 0);
  output::Put(kLineEnd);
}

// On a terminal without an alternate screen the viewer draws over the normal one: the program's
// output and the prompt below it are scrolled up off the screen first, into the terminal's
// scrollback where it keeps one.
void ScrollProgramOutputAway() {
  cursor::SetWholeRegion();
  cursor::MoveTo(cursor::rows - 1, 0);
  const std::string_view scroll =
      output::Has(output::kScrollForward) ? output::caps.plain[output::kScrollForward] : kLineEnd;
  for (int row = 0; row < cursor::rows; ++row) output::Put(scroll);
}

// The characters of the frame's row without its trailing blanks, as the terminal writes them.
std::string RowText(const backend::Frame& frame, int row) {
  const uint8_t* cells = frame.cells + row * text_memory::kRowBytes;
  int length = text_memory::kColumns;
  while (length > 0 && (cells[(length - 1) * 2] == ' ' || cells[(length - 1) * 2] == 0)) --length;
  std::string text;
  for (int column = 0; column < length; ++column) text += charset::TextOf(cells[column * 2]);
  return text;
}

// The frame's characters on the screen cleared in the terminal's own colours, and the cursor
// behind them. Cursor addresses only: the terminal's own modes may turn a line feed into CR LF.
void ShowAsText(const backend::Frame& frame) {
  pen::Reset();
  output::Put(output::kClearScreen);
  for (int row = 0; row < std::min(frame.rows, cursor::rows); ++row) {
    const std::string text = RowText(frame, row);
    if (text.empty()) continue;
    output::Piece address;
    output::AddCursorAddress(address, row, 0);
    output::Put(address.View());
    output::Put(text);
  }
  output::Piece address;
  output::AddCursorAddress(address, frame.cursorRow, frame.cursorColumn);
  output::Put(address.View());
}

// NO_COLOR, set to anything but nothing, asks for no colours: the monochrome reading.
Palette OfferedPalette() {
  const char* noColour = std::getenv("NO_COLOR");
  return noColour != nullptr && noColour[0] != '\0' ? Palette::kNone : PaletteFor(output::caps.colours);
}

int PresentedRows(const backend::Frame& frame) { return std::min({frame.rows, cursor::rows, text_memory::kMaxRows}); }

}  // namespace

// A lent terminal shows the program's output and whatever the viewer wrote after it on the normal
// screen, which stays: the shell carries on on a line of its own below it. Otherwise the shell
// finds its own screen again, below what programs wrote there once one has run, or, on a terminal
// without an alternate screen, a clean one.
void GiveBack() {
  if (!held && !lent) return;
  if (lent) UndoProgramModes();
  charset::LeaveLineDrawing();
  if (mouseReported) output::Put(kMouseReportsOff);
  output::Put(kAlternateScrollOff);
  output::Put(output::kResetCursorShape);
  output::Put(output::kNormalCursor);
  pen::Reset();
  if (cursor::regionTop != 0 || cursor::regionBottom != cursor::rows - 1) cursor::SetWholeRegion();
  if (lent) {
    LeaveCursorBelowTheScreen();
  } else if (output::Has(output::kExitAlternate)) {
    output::Put(output::kExitAlternate);  // the cursor where it stood when the viewer took the screen
    if (programShown) LeaveCursorBelowTheScreen();
  } else {
    output::Put(output::kClearScreen);  // the viewer's screen is gone, the cursor at the top left
  }
  SendIfAllowed();
  RestoreShellModes();
  held = false;
  lent = false;
  programShown = false;
}

bool InForeground() {
  const pid_t owner = tcgetpgrp(STDIN_FILENO);
  return owner < 0 || owner == getpgrp();
}

bool TooSmall() { return cursor::columns < kMinColumns || cursor::rows < kMinRows; }

bool HyperlinksByDefault() {
  const char* type = std::getenv("TERM");
  const bool linuxConsole = type != nullptr && std::string_view(type).starts_with("linux");
  return !linuxConsole && PaletteFor(output::caps.colours) != Palette::kNone;
}

void LeaveTooSmall() {
  notes += std::string(kEnlargeMessage) + "; this one has " + std::to_string(cursor::columns) + "x" +
           std::to_string(cursor::rows) + ".\n";
  end::Now(kStartFailureExitCode);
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
  terminal::TakeTerminalForKeys();
  terminal::ReadDescription();
  terminal::described = true;
  terminal::shellModesKept = tcgetattr(STDIN_FILENO, &terminal::shellModes) == 0;
  terminal::output::Init();
  terminal::charset::Init(terminal::charset::OfLocale());
  terminal::pen::Init();
  terminal::render::Init(terminal::OfferedPalette(), terminal::HyperlinksByDefault());
  terminal::Take();
  terminal::StartInput();
  if (!terminal::closeAtExit) {
    std::atexit(Close);
    terminal::closeAtExit = true;
  }
}

void Close() {
  if (terminal::held || terminal::lent) {
    terminal::StopInput();
    terminal::GiveBack();
  }
  terminal::SendIfAllowed();
  if (!terminal::notes.empty() && (terminal::MayWrite() || !isatty(STDERR_FILENO))) {
    std::fputs(terminal::notes.c_str(), stderr);
  }
  terminal::notes.clear();
}

int Rows() { return std::max(terminal::cursor::rows, terminal::kMinRows); }

bool HasColours() { return terminal::render::palette != terminal::Palette::kNone; }

void AllowRepeat(bool allowed) { terminal::output::caps.repeat = terminal::output::caps.repeat && allowed; }

void ShowLinks(Links links) {
  terminal::render::hyperlinks = links == Links::kAuto ? terminal::HyperlinksByDefault() : links == Links::kOn;
}

void Present(const Frame& frame) {
  if (!terminal::held) return;
  if (terminal::TooSmall()) {
    if (!terminal::enlargeShown) terminal::ShowEnlargeMessage();
  } else {
    terminal::enlargeShown = false;
    terminal::render::Present(frame, terminal::PresentedRows(frame));
  }
  if (frame.bell) terminal::output::Put(terminal::kBell);
  terminal::output::Send();
}

// Nothing on the terminal is known any more: its cells, its character attributes, where its cursor
// is, its scroll region.
void Repaint() {
  terminal::pen::Reset();
  terminal::cursor::Init(terminal::cursor::rows, terminal::cursor::columns);
  terminal::render::Invalidate();
}

void ReportMouse(bool on) {
  if (terminal::held && on != terminal::mouseReported) {
    terminal::output::Put(on ? terminal::kMouseReportsOn : terminal::kMouseReportsOff);
  }
  terminal::mouseReported = on;
}

void SendToClipboard(std::string_view text) {
  if (!terminal::held) return;
  terminal::output::Put(terminal::clipboard::Sequence(text, terminal::clipboard::RouteOfEnvironment()));
  terminal::SendIfAllowed();
}

// Standard output waits while the display is held (the PC services keep it), so it comes here
// only once the terminal is given back.
void StandardOutput(const char* bytes, int length) {
  terminal::output::Put(std::string_view(bytes, static_cast<size_t>(std::max(length, 0))));
  terminal::SendIfAllowed();
}

bool CanOpen() {
  if (!isatty(STDOUT_FILENO)) return false;
  if (isatty(STDIN_FILENO)) return true;
  const int tty = terminal::OpenControllingTerminal();
  if (tty >= 0) close(tty);
  return tty >= 0;
}

// The glyphs are those of the terminal once it is described; before, those of the locale's set,
// which has no line-drawing set.
std::string_view TextGlyph(uint8_t code) {
  if (!terminal::described && !terminal::glyphsOfLocaleRead) {
    terminal::charset::Init(terminal::charset::OfLocale());
    terminal::glyphsOfLocaleRead = true;
  }
  return terminal::charset::TextOf(code);
}

// SIGPIPE is ignored while the bytes go, so that a reader that has gone gives EPIPE to the write.
int WriteText(std::string_view bytes) {
  struct sigaction ignore {}, previous {};
  ignore.sa_handler = SIG_IGN;
  sigaction(SIGPIPE, &ignore, &previous);
  int error = 0;
  while (!bytes.empty() && error == 0) {
    const ssize_t written = write(STDOUT_FILENO, bytes.data(), bytes.size());
    if (written > 0) {
      bytes.remove_prefix(static_cast<size_t>(written));
    } else if (written == 0 || errno != EINTR) {
      error = written == 0 ? EIO : errno;
    }
  }
  sigaction(SIGPIPE, &previous, nullptr);
  return error;
}


void LendDisplay(const Frame& frame) {
  if (!terminal::held) return;
  terminal::GiveBack();
  terminal::ShowAsText(frame);
  terminal::output::Send();
  terminal::lent = true;
  terminal::programShown = true;
  terminal::charset::Forget();
}

// The program may have changed the terminal's modes, colours, cursor and scroll region: none of
// them is known, and the size is read again.
void TakeInputBack(const Frame& frame) {
  if (!terminal::lent) return;
  terminal::SetRawModes();
  terminal::held = true;
  terminal::pen::Init();
  terminal::cursor::Init(terminal::cursor::rows, terminal::cursor::columns);
  terminal::render::AssumeShown(frame, terminal::PresentedRows(frame));
  terminal::FollowSize();
}

void ReclaimDisplay() {
  if (!terminal::lent || !terminal::held) return;
  terminal::UndoProgramModes();
  if (!terminal::output::Has(terminal::output::kExitAlternate)) terminal::ScrollProgramOutputAway();
  terminal::lent = false;
  terminal::TakeBack();
}

}  // namespace platform::backend
